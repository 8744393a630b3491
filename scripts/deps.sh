#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its tools need (run as root).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
packages=(
  cmake ninja-build g++ ccache pkg-config
  libwxgtk3.2-dev libgtk-3-dev libusb-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev time
  clang-14 libclang-rt-14-dev
  xvfb xauth imagemagick ghostscript
  umockdev libumockdev-dev
  libcairo2-dev poppler-utils
  libcli11-dev nlohmann-json3-dev
  # the hydrant register: SQLite, PostgreSQL (the tests start a server of their own), xlsx
  libsqlite3-dev libpq-dev postgresql libxlsxwriter-dev python3-openpyxl
  # zlib: the exports' read-back inflates workbooks and PNG pictures
  zlib1g-dev
  # the Debian package (scripts/package.sh) and its checks (scripts/check-package.sh)
  dpkg-dev debhelper librsvg2-bin gettext
  lintian desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
  xdotool bash-completion
  # wxWidgets' own Czech texts (standard dialogs)
  wx3.2-i18n
)
install_missing_packages "${packages[@]}"
