#!/usr/bin/env bash
# Builds the Debian package build/package/pulvane_<version>_<arch>.deb from this checkout
# (its files as they are now, committed or not) with dpkg-buildpackage and the packaging in
# packaging/debian. The version is the CMake project's; the changelog entry is dated with
# that version's release in the AppStream metadata.
#   --with-tests  also builds the tests and benchmarks in the package's build tree
#                 (build/package/pulvane-<version>/_build), where scripts/test.sh runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
root=$PWD
bash scripts/deps.sh
case "${1:-}" in
    --with-tests) export PULVANE_BUILD_TESTS=ON ;;
    "") ;;
    *) echo "usage: scripts/package.sh [--with-tests]" >&2; exit 2 ;;
esac

version=$(pulvane_version)
metainfo=packaging/cz.pulvane.Pulvane.metainfo.xml
released=$(sed -n "s/.*<release version=\"$version\" date=\"\([0-9-]*\)\".*/\1/p" "$metainfo")
if [ -z "$version" ] || [ -z "$released" ]; then
    echo "package.sh: no release of version '${version}' in $metainfo" >&2
    exit 1
fi

out=build/package
src=$out/pulvane-$version
rm -rf "$out"
mkdir -p "$src"

# The sources, without build trees.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
        tar --null -T - -cf - | tar -xf - -C "$src"
else
    tar --exclude='./build*' -cf - . | tar -xf - -C "$src"
fi
cp -r packaging/debian "$src/debian"

maintainer=$(sed -n 's/^Maintainer: //p' packaging/debian/control)
cat >"$src/debian/changelog" <<CHANGES
pulvane ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $(LC_ALL=C date -u -R -d "$released")
CHANGES

# ccache keeps its objects across package builds (debhelper gives the build a home of its
# own, so the cache folder is named here).
export CCACHE_DIR="${CCACHE_DIR:-$(ccache --get-config cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}"
export CCACHE_BASEDIR="$root/$src" CCACHE_NOHASHDIR=true
export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
(cd "$src" && dpkg-buildpackage -b -us -uc)

deb=$out/pulvane_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$deb" ] || { echo "package.sh: $deb was not built" >&2; exit 1; }
echo "Built $deb"
