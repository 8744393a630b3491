#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built, as root on this machine:
#  1. its files, desktop-file-validate, appstreamcli validate --no-net, lintian (no errors);
#  2. installs it with apt-get (an installed pulvane is purged first), runs the installed
#     pulvane-cli against the virtual logger, checks the .zorq file type and the default
#     program for it, and starts the installed `pulvane --virtual-logger FILE.zorq` under
#     Xvfb until its window shows the file;
#  3. purges it and checks that nothing of it is left.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

app_id=cz.pulvane.Pulvane
version=$(pulvane_version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb=build/package/pulvane_${version}_${arch}.deb
[ -f "$deb" ] || { echo "check-package.sh: no $deb (run scripts/package.sh)" >&2; exit 1; }

work=$(mktemp -d /tmp/pulvane-package-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package.sh: $*" >&2; exit 1; }

echo "-- contents of $deb"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files"
expected=(
    /usr/bin/pulvane /usr/bin/pulvane-cli
    "/usr/lib/$multiarch/pulvane/libpulvane-vlog.so"
    /usr/lib/udev/rules.d/60-pulvane.rules
    "/usr/share/applications/$app_id.desktop"
    /usr/share/mime/packages/pulvane.xml
    "/usr/share/metainfo/$app_id.metainfo.xml"
    /usr/share/man/man1/pulvane.1.gz /usr/share/man/man1/pulvane-cli.1.gz
    /usr/share/bash-completion/completions/pulvane-cli
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    /usr/share/doc/pulvane/copyright
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
for po in po/*.po; do
    [ -e "$po" ] || continue
    expected+=("/usr/share/locale/$(basename "$po" .po)/LC_MESSAGES/pulvane.mo")
done
for f in "${expected[@]}"; do
    grep -qxF "$f" "$work/files" || fail "$deb lacks $f"
done
# Nothing of the tests, benchmarks or their libraries, which may be built in the same tree.
if grep -E '^/usr/(include|lib/.*/cmake|lib/.*\.a$)|test|bench' "$work/files"; then
    fail "$deb holds files of the tests or of a library"
fi
dpkg-deb -f "$deb" Depends | grep -q 'libusb-0.1-4' || fail "Depends lacks libusb-0.1-4"

echo "-- desktop-file-validate, appstreamcli validate"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml"
for size in 16 48 256; do
    got=$(/usr/bin/identify -format '%wx%h' \
        "$work/root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
    [ "$got" = "${size}x$size" ] || fail "the ${size} px icon is $got"
done

echo "-- lintian"
lintian --fail-on error --display-info "$deb"

echo "-- install"
export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${Status}' pulvane 2>/dev/null | grep -q 'ok installed'; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pulvane >/dev/null
fi
apt-get install -y -qq -o DPkg::Lock::Timeout=300 "./$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install failed"; }

# A plain environment: the generic desktop for xdg-mime, a new home without settings.
plain=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION
    -u GNOME_DESKTOP_SESSION_ID -u XDG_DATA_DIRS -u XDG_DATA_HOME -u XDG_CONFIG_HOME
    -u LD_PRELOAD HOME="$work/home")
mkdir -p "$work/home"
cd "$work"

echo "-- installed pulvane-cli"
[ "$("${plain[@]}" /usr/bin/pulvane-cli --version)" = "pulvane-cli $version" ] ||
    fail "pulvane-cli --version"
[ "$("${plain[@]}" /usr/bin/pulvane --version)" = "pulvane $version" ] || fail "pulvane --version"
"${plain[@]}" /usr/bin/pulvane-cli --virtual-logger info | tee info.txt
grep -Eq '^Incidents: +3$' info.txt || fail "pulvane-cli --virtual-logger info"
"${plain[@]}" /usr/bin/pulvane-cli --virtual-logger download -o some.zorq

echo "-- file type"
type=$("${plain[@]}" xdg-mime query filetype some.zorq)
[ "$type" = application/x-pulvane-workspace ] || fail "xdg-mime gives '$type' for some.zorq"
default=$("${plain[@]}" xdg-mime query default application/x-pulvane-workspace)
[ "$default" = "$app_id.desktop" ] || fail "the default program for .zorq is '$default'"
echo "some.zorq: $type, opened by $default"

echo "-- installed pulvane under Xvfb"
# The desktop entry's command with a file, and the virtual logger: the window shows up with
# the file's name as its title.
cat >window.sh <<'WINDOW'
pulvane --virtual-logger "$PWD/some.zorq" >pulvane.log 2>&1 &
pid=$!
found=""
for _ in $(seq 1 240); do
    found=$(xdotool search --name '^some\.zorq$' 2>/dev/null || true)
    [ -n "$found" ] || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.5
done
if [ -n "$found" ]; then
    sleep 1
    /usr/bin/import -window root window.png || true
fi
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -n "$found" ]
WINDOW
if ! "${plain[@]}" GTK_OVERLAY_SCROLLING=0 xvfb-run -a -s "-screen 0 1280x800x24" bash window.sh; then
    cat pulvane.log >&2 || true
    fail "the installed pulvane's window did not appear"
fi
cd - >/dev/null
cp "$work/window.png" build/package/installed-window.png 2>/dev/null || true
echo "the window appeared (build/package/installed-window.png)"

echo "-- purge"
apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pulvane >/dev/null
! dpkg-query -W -f='${Status}' pulvane 2>/dev/null | grep -q 'ok installed' || fail "still installed"
for f in "${expected[@]}"; do
    [ ! -e "$f" ] || fail "$f is left after the purge"
done
type=$("${plain[@]}" xdg-mime query filetype "$work/some.zorq")
[ "$type" != application/x-pulvane-workspace ] || fail "the file type is left after the purge"
echo "package check passed"
