# shellcheck shell=sh
# Shell helpers the scripts share; sourced from the checkout's root (". scripts/lib.sh"), by
# bash and by plain sh alike.

# The program's version: the CMake project's ("4.8").
pulvane_version() {
  sed -n 's/^project(pulvane VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt
}

# The languages of the catalogues, one code a line (po/LINGUAS without its comments).
pulvane_languages() {
  sed -n 's/^[[:space:]]*\([^#[:space:]][^[:space:]]*\).*/\1/p' po/LINGUAS
}

# Installs those of the Debian packages named that are not installed yet (as root). Another
# install on this machine (scripts/test.sh's own steps) is waited for.
install_missing_packages() {
  _missing=""
  for _pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$_pkg" 2>/dev/null | grep -q "install ok installed" ||
      _missing="$_missing $_pkg"
  done
  if [ -n "$_missing" ]; then
    echo "Installing:$_missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    # shellcheck disable=SC2086 # one word a package
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $_missing
  fi
}
