#!/usr/bin/env bash
# Builds the program for Windows (x86_64) on this Debian machine and, with --test, runs the
# Windows checks under Wine.
#
#   bash scripts/windows.sh           cross-build pulvane.exe, pulvane-cli.exe and the installer
#   bash scripts/windows.sh --test    the same, then the core tests, the CLI, the window and
#                                     the installer under Wine
#   --libraries                       only the cross-built libraries (scripts/test.sh builds
#                                     them beside the Linux part)
#
# Debian ships no Windows build of wxWidgets, libusb-1.0, cairo, libpng, SQLite, libxlsxwriter,
# OpenSSL or libpq, so they are built here from Debian's own source packages (fetched with a
# private apt configuration; the system's apt setup is not touched) and kept in
# $PULVANE_WIN_CACHE, one folder per library keyed by source version, flags and compiler, so
# later runs on this machine reuse them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
root=$PWD

run_tests=0
libraries_only=0
for arg in "$@"; do
  case "$arg" in
    --test) run_tests=1 ;;
    --libraries) libraries_only=1 ;;
    *) echo "usage: $0 [--test] [--libraries]" >&2; exit 2 ;;
  esac
done

cache=${PULVANE_WIN_CACHE:-/var/cache/pulvane-win}
host=x86_64-w64-mingw32
jobs=${PULVANE_WIN_JOBS:-$(nproc)}
out=$root/build/windows
mkdir -p "$cache" "$out"

# ---------------------------------------------------------------- tools
install_missing_packages g++-mingw-w64-x86-64-posix wine64 fonts-wine nsis libz-mingw-w64-dev \
  dpkg-dev cmake ninja-build ccache xvfb xauth imagemagick pkg-config tcl gettext \
  librsvg2-bin xdotool x11-utils poppler-utils osslsigncode icoutils openssl postgresql locales
# The posix thread model: std::thread and std::mutex need it.
CC=$host-gcc-posix
CXX=$host-g++-posix
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=true
compiler_id=$($CXX -dumpfullversion)-$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)

# ---------------------------------------------------------------- Debian sources
# A private apt state whose only entries are this machine's Debian entries as deb-src.
apt_dir=$cache/apt
src_dir=$cache/src
apt_opts=(-o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o "Dir::Etc::SourceList=/dev/null"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "Dir::State::status=/var/lib/dpkg/status" -o "Debug::NoLocking=1")
# The version fetched is recorded beside the sources: a mirror can list a security update
# before it serves it, so older versions are tried in turn.
source_version() {
  cat "$src_dir/$1.version" 2>/dev/null || true
}
fetch_sources() {
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src_dir"
  local lists_fresh=0
  if [ -n "$(ls "$apt_dir/lists" 2>/dev/null | grep -v partial)" ]; then lists_fresh=1; fi
  if [ ! -s "$apt_dir/sources.list.d/debian.sources" ]; then
    for f in /etc/apt/sources.list.d/*.sources; do
      sed 's/^Types:.*/Types: deb-src/' "$f"
      echo
    done >"$apt_dir/sources.list.d/debian.sources"
    lists_fresh=0
  fi
  if [ "$lists_fresh" = 0 ]; then
    apt-get "${apt_opts[@]}" update -qq
  fi
  local pkg ver up
  for pkg in "$@"; do
    ver=$(source_version "$pkg")
    [ -n "$ver" ] && [ -f "$src_dir/${pkg}_${ver#*:}.dsc" ] && continue
    for ver in $(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null | awk '/^Version:/ {print $2}' |
                 sort -rV | uniq); do
      if (cd "$src_dir" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg=$ver" \
            >/dev/null 2>&1); then
        echo "$ver" >"$src_dir/$pkg.version"
        break
      fi
      # Some mirrors lack an old .diff.gz; the upstream tarball alone then has to do.
      up=${ver#*:}; up=${up%-*}
      if ls "$src_dir/${pkg}_$up.orig.tar."* >/dev/null 2>&1; then
        echo "$ver" >"$src_dir/$pkg.version"
        echo "-- $pkg: only the upstream source of $ver could be fetched, building it without Debian's changes"
        break
      fi
    done
    [ -n "$(source_version "$pkg")" ] || { echo "cannot fetch the source of $pkg" >&2; exit 1; }
  done
}
# unpack PKG FOLDER: the Debian source (with Debian's patches) of PKG into FOLDER/src.
unpack() {
  local pkg=$1 dir=$2 ver
  ver=$(source_version "$pkg")
  mkdir -p "$dir"
  if ! (cd "$dir" && dpkg-source --no-check -x "$src_dir/${pkg}_${ver#*:}.dsc" src >/dev/null 2>&1); then
    local up=${ver#*:}; up=${up%-*}
    rm -rf "$dir/src"; mkdir "$dir/src"
    tar -xf "$src_dir/${pkg}_$up".orig.tar.* -C "$dir/src" --strip-components=1
  fi
}

# ---------------------------------------------------------------- library builds
# lib_prefix NAME FLAGS...: the cache folder for the library built with these flags, its key
# taken from the source version, the flags, the compiler and the folders it builds on.
declare -A prefix
lib_key() {
  local pkg=$1; shift
  printf '%s\n' "$(source_version "$pkg")" "$compiler_id" "$@" | sha256sum | cut -c1-16
}
# build_lib NAME DEBIAN-SOURCE BUILD-FUNCTION FLAGS...: builds once into its cache folder.
# A run that was stopped half-way leaves no .built mark: the next run starts that library
# again from a clean folder.
build_lib() {
  local name=$1 pkg=$2 fn=$3; shift 3
  local key dest work
  key=$(lib_key "$pkg" "$@" "$(declare -f "$fn")")
  dest=$cache/$name-$key
  prefix[$name]=$dest
  if [ -f "$dest/.built" ]; then
    echo "-- $name: cached in $dest"
    return
  fi
  # One build of a library at a time on this machine: a second run waits for the first.
  local lock_fd
  exec {lock_fd}>"$dest.lock"
  flock "$lock_fd"
  if [ -f "$dest/.built" ]; then
    echo "-- $name: built meanwhile by another run, in $dest"
    exec {lock_fd}>&-
    return
  fi
  echo "-- $name: building into $dest"
  local t0=$SECONDS
  # Under the lock nobody else uses these folders: whatever is there is left from a run that
  # was stopped.
  work=$dest.work
  rm -rf "$dest" "$work"
  unpack "$pkg" "$work"
  # Every step of the build must succeed (set -e holds only outside a condition).
  set +e
  (set -e; cd "$work/src"; "$fn" "$dest" "$@") >"$cache/$name.log" 2>&1
  local rc=$?
  set -e
  if [ "$rc" != 0 ]; then
    tail -n 40 "$cache/$name.log"
    rm -rf "$work"
    exit 1
  fi
  rm -rf "$work"
  touch "$dest/.built"
  # Finished: a run that waits on this lock finds the mark, so the file can go.
  rm -f "$dest.lock"
  exec {lock_fd}>&-
  echo "-- $name: built in $((SECONDS - t0)) s"
}

# zlib comes from Debian's MinGW package.
zlib_cflags="-I/usr/$host/include"

build_libusb() {
  local dest=$1; shift
  ./configure --host=$host --prefix="$dest" --disable-shared --enable-static "$@" \
    CC="ccache $CC" CXX="ccache $CXX"
  make -j"$jobs" -C libusb
  make -C libusb install
  make install-pkgconfigDATA
}
build_libpng() {
  local dest=$1; shift
  ./configure --host=$host --prefix="$dest" --disable-shared --enable-static "$@" \
    CC="ccache $CC" CPPFLAGS="$zlib_cflags"
  make -j"$jobs"
  make install
  # The unversioned names other libraries look for.
  (cd "$dest/lib" && ln -sf libpng16.a libpng.a && cd pkgconfig && ln -sf libpng16.pc libpng.pc)
  (cd "$dest/include" && [ -e png.h ] || ln -sf libpng16/png.h libpng16/pngconf.h libpng16/pnglibconf.h .)
}
build_pixman() {
  local dest=$1; shift
  ./configure --host=$host --prefix="$dest" --disable-shared --enable-static "$@" \
    CC="ccache $CC"
  make -j"$jobs" -C pixman
  make -C pixman install
  make install-pkgconfigDATA
}
build_cairo() { # DEST LIBPNG PIXMAN FLAGS...
  local dest=$1 png=$2 pix=$3; shift 3
  # Debian's patches leave configure.ac newer than configure: one time for every file, so that
  # make does not ask for automake.
  find . -type f -exec touch -d "2020-01-01 00:00" {} +
  PKG_CONFIG_LIBDIR="$png/lib/pkgconfig:$pix/lib/pkgconfig:/usr/$host/lib/pkgconfig" \
  ./configure --host=$host --prefix="$dest" --disable-shared --enable-static "$@" \
    CC="ccache $CC" CPPFLAGS="$zlib_cflags -I$png/include -DCAIRO_WIN32_STATIC_BUILD" \
    LDFLAGS="-L$png/lib" LIBS="-lz"
  make -j"$jobs" -C src
  make -C src install
  mkdir -p "$dest/lib/pkgconfig"
  cat >"$dest/lib/pkgconfig/cairo.pc" <<EOF
prefix=$dest
Name: cairo
Description: cairo (static, Windows)
Version: 1
Cflags: -I\${prefix}/include/cairo -DCAIRO_WIN32_STATIC_BUILD
Libs: -L\${prefix}/lib -lcairo -L$pix/lib -lpixman-1 -L$png/lib -lpng16 -lz -lgdi32 -lmsimg32
EOF
}
build_wx() { # DEST LIBPNG CAIRO FLAGS...
  local dest=$1 png=$2 cairo=$3; shift 3
  # cairo is linked statically: wxWidgets' loader of cairo's DLL (its stand-ins for cairo's
  # functions) gives way to the library itself.
  cat >src/common/cairo.cpp <<'EOF'
#include "wx/wxprec.h"
#if wxUSE_CAIRO
bool wxCairoInit() { return true; }
#endif
EOF
  # cairo for its wxGraphicsContext on a cairo surface: the graph saved as PDF in vectors.
  # configure's link check for cairo_push_group cannot link the static cairo (its fortified
  # string functions need libssp after it, which the programs link last): answered here.
  PKG_CONFIG_LIBDIR="$cairo/lib/pkgconfig" \
  ./configure --host=$host --build="$(gcc -dumpmachine)" --prefix="$dest" "$@" \
    CC="$CC" CXX="$CXX" CPPFLAGS="$zlib_cflags -I$png/include" \
    LDFLAGS="-L$png/lib" ac_cv_func_cairo_push_group=yes
  make -j"$jobs"
  make install
  # wxWidgets' own texts (the standard dialogs) in Czech, installed beside the program.
  mkdir -p "$dest/locale/cs/LC_MESSAGES"
  msgfmt -o "$dest/locale/cs/LC_MESSAGES/wxstd-3.2.mo" locale/cs.po
}

# SQLite for the hydrant register: its single-file form made from Debian's source (with the
# machine's own compiler and tclsh), then compiled for Windows.
build_sqlite() {
  local dest=$1; shift
  ./configure --disable-tcl >/dev/null
  make sqlite3.c
  ccache $CC -O2 "$@" -c sqlite3.c -o sqlite3.o
  mkdir -p "$dest/lib/pkgconfig" "$dest/include"
  $host-ar rcs "$dest/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$dest/include/"
  cat >"$dest/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$dest
Name: SQLite
Description: SQLite (static, Windows)
Version: $(cat VERSION)
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lsqlite3
EOF
}
sqlite_flags=(-DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_OMIT_LOAD_EXTENSION)
# libxlsxwriter for the Excel exports, with its own minizip, on Debian's MinGW zlib.
build_xlsxwriter() {
  local dest=$1; shift
  cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/packaging/windows/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_INSTALL_PREFIX="$dest" \
    -DZLIB_ROOT=/usr/$host "$@"
  cmake --build build -j "$jobs"
  cmake --install build
}
xlsxwriter_flags=(-DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF)

# OpenSSL for libpq's TLS: its two libraries alone (build_libs makes neither the openssl
# program nor the tests; install_dev installs no manual pages).
build_openssl() {
  local dest=$1; shift
  ./Configure mingw64 --prefix="$dest" --libdir=lib "$@" \
    CC="ccache $CC" AR="$host-ar" RANLIB="$host-ranlib" RC="$host-windres"
  make -j"$jobs" build_libs
  make install_dev
}
openssl_flags=(no-shared no-tests no-engine no-module no-dso no-legacy no-ui-console)
# libpq, PostgreSQL's client library, for the team's register on a server: only the library
# and the two helper archives it links, with OpenSSL for sslmode=require and verify-full.
# PostgreSQL builds it only as a DLL on Windows; its objects go into a static archive here.
build_libpq() { # DEST OPENSSL FLAGS...
  local dest=$1 ssl=$2; shift 2
  ./configure --host=$host --prefix="$dest" --with-includes="$ssl/include" \
    --with-libraries="$ssl/lib" "$@" CC="ccache $CC" \
    LIBS="-lws2_32 -lcrypt32 -lgdi32 -luser32 -ladvapi32"
  make -C src/backend generated-headers
  make -j"$jobs" -C src/port libpgport_shlib.a
  make -j"$jobs" -C src/common libpgcommon_shlib.a
  # The library's objects without its DLL's version resource.
  make -j"$jobs" -C src/interfaces/libpq -f Makefile -f - pulvane-objs <<'EOF'
pulvane-objs: $(filter-out $(WIN32RES),$(OBJS))
EOF
  # libpq's own stand-in for the few pthread calls it makes would take the place of MinGW's
  # winpthreads, which std::thread and std::mutex in the programs run on: renamed.
  local s
  for s in self setspecific getspecific mutex_init mutex_lock mutex_unlock; do
    echo "pthread_$s pq_pthread_$s"
  done >pthread.syms
  mkdir -p "$dest/lib/pkgconfig" "$dest/include"
  for s in src/interfaces/libpq/*.o; do
    $host-objcopy --redefine-syms=pthread.syms "$s"
  done
  $host-ar rcs "$dest/lib/libpq.a" src/interfaces/libpq/*.o
  cp src/port/libpgport_shlib.a src/common/libpgcommon_shlib.a "$dest/lib/"
  cp src/interfaces/libpq/libpq-fe.h src/interfaces/libpq/libpq-events.h \
     src/include/postgres_ext.h src/include/pg_config_ext.h "$dest/include/"
  cat >"$dest/lib/pkgconfig/libpq.pc" <<EOF
prefix=$dest
Name: libpq
Description: PostgreSQL's client library (static, Windows, with OpenSSL)
Version: $(sed -n 's/^#define PG_VERSION "\(.*\)"/\1/p' src/include/pg_config.h)
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lpq -lpgcommon_shlib -lpgport_shlib -L$ssl/lib -lssl -lcrypto -lsecur32 -lws2_32 -lshell32 -lcrypt32 -lgdi32 -luser32 -ladvapi32
EOF
}
libpq_flags=(--with-ssl=openssl --without-readline --without-zlib --without-icu --without-ldap
  --without-gssapi --disable-nls)
# The PostgreSQL source package of this Debian release (postgresql-15 on bookworm): the one
# the machine's own libpq comes from.
postgresql_source=$(dpkg-query -W -f='${source:Package}' libpq5 2>/dev/null || echo postgresql-15)

cairo_flags=(--enable-win32=yes --enable-win32-font=yes --enable-png=yes --enable-pdf=yes
  --enable-svg=yes --enable-ps=no --disable-xlib --disable-xcb --disable-ft --disable-fc
  --disable-gobject --disable-trace --disable-interpreter --disable-script --disable-full-testing
  --disable-valgrind --disable-symbol-lookup)
# Static wxWidgets for Windows with the base and core libraries the programs use.
# Precompiled headers and only the parts of the toolkit the program uses: its build is the
# longest step of a run with an empty cache. (It goes without ccache, which would preprocess
# every file in full beside the precompiled header, and its result is cached anyway.)
wx_flags=(--with-msw --disable-shared --enable-unicode --disable-debug_info --enable-pch
  --with-libpng=sys --with-zlib=sys --without-libjpeg --without-libtiff --without-expat
  --without-liblzma --without-libcurl --without-regex --disable-xrc
  --disable-webview --disable-mediactrl --disable-stc --disable-richtext --disable-html
  --disable-propgrid --disable-ribbon --disable-aui --without-opengl
  --disable-webrequest --disable-sound --disable-sockets --disable-debugreport --enable-postscript
  --disable-protocols --disable-url --disable-fs_inet --disable-ipc --disable-dialupman
  --disable-fswatcher --disable-secretstore --disable-tarstream --disable-fs_zip
  --disable-grid --disable-dataviewctrl --disable-treelist --disable-wizarddlg
  --disable-bannerwindow --disable-animatectrl --disable-richtooltip --disable-notifmsg
  --disable-taskbaricon --disable-taskbarbutton --disable-joystick
  --disable-tipdlg --disable-tipwindow --disable-hyperlink --disable-commandlinkbutton
  --disable-actindicator --disable-addremovectrl --disable-rearrangectrl --disable-editablebox
  --disable-bmpcombobox --disable-odcombobox --disable-timepick
  --disable-infobar --disable-searchctrl --disable-toolbook --disable-treebook
  --disable-listbook --disable-choicebook --disable-mdi --disable-mdidoc --disable-docview
  --disable-filectrl --disable-fontpicker --disable-finddlg --disable-creddlg --disable-sash
  --disable-prefseditor --disable-help --disable-mshtmlhelp --disable-uiactionsim
  --disable-gif --disable-pcx --disable-iff --disable-pnm --disable-tga --with-cairo)
build_cairo_and_wx() {
  build_lib pixman pixman build_pixman --disable-gtk --disable-libpng --disable-openmp
  build_lib cairo cairo build_cairo "${prefix[libpng]}" "${prefix[pixman]}" "${cairo_flags[@]}"
  build_lib wx wxwidgets3.2 build_wx "${prefix[libpng]}" "${prefix[cairo]}" "${wx_flags[@]}"
}
build_libpq_stack() {
  build_lib openssl openssl build_openssl "${openssl_flags[@]}"
  build_lib libpq "$postgresql_source" build_libpq "${prefix[openssl]}" "${libpq_flags[@]}"
}

# Debian's source packages of every library built here.
sources=(libusb-1.0 libpng1.6 pixman cairo wxwidgets3.2 sqlite3 libxlsxwriter openssl
  "$postgresql_source")
build_libraries() {
  fetch_sources "${sources[@]}"
  build_lib libusb libusb-1.0 build_libusb
  build_lib libpng libpng1.6 build_libpng
  build_lib sqlite sqlite3 build_sqlite "${sqlite_flags[@]}"
  build_lib xlsxwriter libxlsxwriter build_xlsxwriter "${xlsxwriter_flags[@]}"
  # cairo with wxWidgets after it, and OpenSSL with libpq: side by side.
  build_libpq_stack &
  local libpq_job=$!
  build_cairo_and_wx
  wait "$libpq_job"
  build_libpq_stack # cached by now; sets the folders in this shell
}

# ---------------------------------------------------------------- the programs
cross=$out/cross
version=$(pulvane_version)
# cairo is built with the fortified string functions: their checks live in libssp, last on the
# link line.
configure_tree() { # configure_tree FOLDER WX-PREFIX
  # Debian's header-only libraries, without the rest of /usr/include.
  mkdir -p "$out/host-headers"
  ln -sfn /usr/include/nlohmann "$out/host-headers/nlohmann"
  ln -sfn /usr/include/CLI "$out/host-headers/CLI"
  local wx=$2 cairo=${prefix[cairo]} png=${prefix[libpng]}
  # Given here, the linker flags replace the toolchain's: the programs and the DLL link
  # statically, so that they run from any folder without MinGW's runtime DLLs.
  local static="-static -static-libgcc -static-libstdc++"
  local prefixes="${prefix[libusb]};$png;${prefix[pixman]};$cairo;${prefix[sqlite]};${prefix[xlsxwriter]};${prefix[openssl]};${prefix[libpq]};$wx"
  PKG_CONFIG_LIBDIR="$cairo/lib/pkgconfig:${prefix[sqlite]}/lib/pkgconfig:${prefix[xlsxwriter]}/lib/pkgconfig:${prefix[libpq]}/lib/pkgconfig" \
  cmake -S . -B "$1" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$root/packaging/windows/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPULVANE_WIN_PREFIXES="$prefixes" \
    -DwxWidgets_CONFIG_EXECUTABLE="$wx/bin/wx-config" \
    -DCLI11_DIR="$root/packaging/windows/header-only" \
    -Dnlohmann_json_DIR="$root/packaging/windows/header-only" -DPULVANE_HOST_HEADERS="$out/host-headers" \
    -DCMAKE_EXE_LINKER_FLAGS="$static -L$png/lib" -DCMAKE_SHARED_LINKER_FLAGS="$static -L$png/lib" \
    -DPULVANE_BENCH=OFF -DPULVANE_TESTS=ON -DPULVANE_GUI=ON \
    -DCMAKE_CXX_STANDARD_LIBRARIES="-lssp"
}
# Every program in one tree: pulvane-cli.exe takes only the base library from the static
# toolkit, so the window program and the headless ones share every object of the core.
build_programs() {
  echo "== Windows programs and core tests"
  rm -rf "$out/headless" # the separate headless tree of earlier runs
  configure_tree "$cross" "${prefix[wx]}"
  cmake --build "$cross" -j "$jobs" --target pulvane pulvane-cli pulvane-vlog core_tests translations
}

# ---------------------------------------------------------------- the installer
# The version as Windows' version resources take it (four numbers) and the home page of the
# Apps & features entry.
IFS=. read -r _v1 _v2 _v3 _ <<<"$version"
vi_version=${_v1:-0}.${_v2:-0}.${_v3:-0}.0
homepage=$(sed -n 's/^set(PULVANE_HOMEPAGE "\([^"]*\)".*/\1/p' packaging/CMakeLists.txt)
stage=$out/stage
# make_installer [STAGE SETUP.EXE [MAKENSIS OPTIONS...]]: with PULVANE_SIGN_PFX set, the
# programs, the uninstaller and the setup are signed (packaging/windows/sign.sh).
make_installer() {
  local wx=${prefix[wx]} dir=${1:-$stage} setup=${2:-$out/pulvane-setup-$version.exe}
  shift 2 || shift $#
  local sign=()
  echo "== installer${PULVANE_SIGN_PFX:+, signed}"
  rm -rf "$dir"
  mkdir -p "$dir/locale"
  cp "$cross/pulvane.exe" "$cross/tools/cli/pulvane-cli.exe" \
     "$cross/tools/virtual-logger/pulvane-vlog.dll" "$cross/packaging/windows/pulvane.ico" "$dir/"
  # The programs carry no debugging symbols.
  $host-strip "$dir"/*.exe "$dir"/*.dll
  if [ -n "${PULVANE_SIGN_PFX:-}" ]; then
    local f
    for f in "$dir"/*.exe "$dir"/*.dll; do
      PULVANE_SIGN_URL=${PULVANE_SIGN_URL:-$homepage} bash packaging/windows/sign.sh "$f"
    done
    sign=(-DSIGN="PULVANE_SIGN_URL=$homepage bash $root/packaging/windows/sign.sh")
  fi
  sed 's/$/\r/' packaging/windows/README.txt >"$dir/README.txt"
  cp -r "$cross/locale/." "$dir/locale/"
  cp -r "$wx/locale/." "$dir/locale/"
  local ver=${INSTALLER_VERSION:-$version} vi=$vi_version
  [ -z "${INSTALLER_VERSION:-}" ] || vi=$INSTALLER_VERSION.0.0
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$ver" -DVIVERSION="$vi" -DURL="$homepage" \
    -DSTAGE="$dir" -DOUTFILE="$setup" "${sign[@]}" "$@" packaging/windows/pulvane.nsi
  echo "-- $setup"
}

# ---------------------------------------------------------------- under Wine
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
prefixes_made=()
cleanup() {
  stop_postgres
  for p in "${prefixes_made[@]}"; do
    WINEPREFIX=$p timeout 30 "$wineserver" -k 2>/dev/null || true
    rm -rf "$p"
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
# A throw-away Wine prefix for one part of the checks.
new_prefix() {
  WINEPREFIX=$(mktemp -d /tmp/pulvane-wine.XXXXXX)
  export WINEPREFIX
  prefixes_made+=("$WINEPREFIX")
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1
  timeout 60 "$wineserver" -w || true
}
start_display() { # [WIDTHxHEIGHTxDEPTH]
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${1:-1280x800x24}" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return; sleep 0.2; done
  done
  echo "no display" >&2; exit 1
}
# The program's main window under Wine, by its title (or nothing after a minute).
wait_for_window() {
  local title=$1
  for _ in $(seq 120); do
    xdotool search --name "^$title\$" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}

# A throwaway PostgreSQL server for the register's cases, from Debian's postgresql package:
# TCP on 127.0.0.1 only, TLS only (a certificate of a CA made here, for 127.0.0.1 and
# localhost), passwords only: scram-sha-256 for "pulvane", whose password goes into the
# prefix's pgpass.conf, md5 for "asker", whose password nobody writes down. As root its
# programs run as the postgres user (initdb refuses root).
pg_dir= pg_port= pg_ctl= pg_as=()
start_postgres() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -x "$bin/initdb" ] || { echo "no PostgreSQL server programs (apt-get install postgresql)" >&2; return 1; }
  pg_dir=$(mktemp -d /tmp/pulvane-winpg.XXXXXX)
  pg_ctl=$bin/pg_ctl
  pg_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  pg_password=$(openssl rand -hex 12) pg_ask_password=$(openssl rand -hex 12)
  echo "$pg_password" >"$pg_dir/pwfile"
  (cd "$pg_dir" &&
   openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Pulvane test CA" \
     -keyout ca.key -out ca.crt &&
   openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Another CA" \
     -keyout other.key -out other.crt &&
   openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr &&
   printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >san.ext &&
   openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
     -extfile san.ext -out server.crt) >"$pg_dir/certs.log" 2>&1
  chmod 600 "$pg_dir/server.key"
  if [ "$(id -u)" = 0 ]; then
    chown -R postgres: "$pg_dir"
    pg_as=(runuser -u postgres --)
  fi
  "${pg_as[@]}" "$bin/initdb" -D "$pg_dir/data" -U pulvane --pwfile="$pg_dir/pwfile" \
    -A scram-sha-256 -E UTF8 --locale=C --no-sync >"$pg_dir/initdb.log" 2>&1
  cat >"$pg_dir/data/pg_hba.conf" <<EOF
hostssl all asker 127.0.0.1/32 md5
hostssl all all 127.0.0.1/32 scram-sha-256
EOF
  "${pg_as[@]}" "$pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -o \
    "-c listen_addresses=127.0.0.1 -p $pg_port -k $pg_dir -F -c ssl=on -c ssl_cert_file=$pg_dir/server.crt -c ssl_key_file=$pg_dir/server.key" \
    start >/dev/null
  PGPASSWORD=$pg_password psql -q -X "host=127.0.0.1 port=$pg_port user=pulvane dbname=postgres sslmode=require" \
    -c "SET password_encryption = 'md5'" -c "CREATE ROLE asker LOGIN PASSWORD '$pg_ask_password'" >/dev/null
}
stop_postgres() {
  [ -n "$pg_dir" ] || return 0
  "${pg_as[@]}" "$pg_ctl" -D "$pg_dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pg_dir"
  pg_dir=
}
# The prefix's libpq files in the user's roaming application data: the password file and
# the CA that verify-full checks the server against.
postgres_client_files() {
  local pg
  pg=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n 1)/postgresql
  mkdir -p "$pg"
  printf '127.0.0.1:%s:*:pulvane:%s\r\n' "$pg_port" "$pg_password" >"$pg/pgpass.conf"
  cp "$pg_dir/ca.crt" "$pg/root.crt"
}

linux_cli() { # a Linux pulvane-cli and the virtual logger library to compare with
  local dir
  for dir in ${PULVANE_LINUX_BUILD:-} build/dev; do
    if [ -x "$dir/tools/cli/pulvane-cli" ] && [ -f "$dir/tools/virtual-logger/libpulvane-vlog.so" ]; then
      (cd "$dir" && pwd); return
    fi
  done
  dir=$out/linux
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPULVANE_GUI=OFF \
    -DPULVANE_TESTS=OFF -DPULVANE_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" --target pulvane-cli pulvane-vlog >/dev/null
  (cd "$dir" && pwd)
}

# version_field FILE NAME: one text of FILE's version resource (wrestool, icoutils).
version_field() {
  wrestool -x --raw -t 16 "$1" 2>/dev/null | strings -el | sed -n "/^$2\$/{n;p;q}"
}

run_tests() {
  trap cleanup EXIT
  start_display
  # A Czech locale of the checks' own (the machine may have only C.UTF-8): Wine takes its
  # Windows language from it, and needs its UTF-8 for Czech file names (the Start-menu entries).
  export LOCPATH=$out/locales
  mkdir -p "$LOCPATH"
  [ -d "$LOCPATH/cs_CZ.UTF-8" ] || localedef -i cs_CZ -f UTF-8 "$LOCPATH/cs_CZ.UTF-8" >/dev/null 2>&1 ||
    echo "-- no Czech locale could be made (Debian's locales package)"
  local failures=0 t0 work czech linux
  work=$(mktemp -d /tmp/pulvane-wincheck.XXXXXX)
  czech="Zkouška hydrantu č. 5.zorq"

  echo "== core tests under Wine, the register's cases on PostgreSQL over TLS too"
  t0=$SECONDS
  new_prefix
  start_postgres || { cat "$pg_dir"/*.log 2>/dev/null | tail -n 20; failures=$((failures + 1)); }
  postgres_client_files
  # The register's cases on databases of this server, the password from pgpass.conf and the
  # server checked against root.crt; the password prompt's case with the md5 role.
  local pg_uri="postgresql://pulvane@127.0.0.1:$pg_port"
  # The catalogues (the program's and wxWidgets') beside the test program and the
  # cross-built CLI, where the installed programs have them.
  local beside
  for beside in "$cross/tests" "$cross/tools/cli"; do
    rm -rf "$beside/locale" && cp -r "$cross/locale" "$beside/locale"
    cp -r "${prefix[wx]}/locale/." "$beside/locale/"
  done
  if (cd "$cross" && PULVANE_TEST_PG="$pg_uri?sslmode=verify-full" \
        PULVANE_TEST_PG_ASK="postgresql://asker@127.0.0.1:$pg_port/postgres?sslmode=require" \
        PULVANE_TEST_PG_ASK_PASSWORD="$pg_ask_password" \
        timeout 1800 "$wine" tests/core_tests.exe --gtest_brief=1 >"$work/core.log" 2>&1) &&
     ! grep -q "PULVANE_TEST_PG" "$work/core.log"; then
    tail -n 3 "$work/core.log"
  else
    { grep -E "^\[  FAILED|Failure|error" "$work/core.log" | head -n 40; tail -n 5 "$work/core.log"; } || true
    failures=$((failures + 1))
  fi
  echo "-- core tests: $((SECONDS - t0)) s"

  echo "== pulvane-cli.exe with the virtual logger"
  linux=$(linux_cli)
  (cd "$work" && LD_PRELOAD="$linux/tools/virtual-logger/libpulvane-vlog.so" LC_ALL=C \
     "$linux/tools/cli/pulvane-cli" --settings none download -o linux.zorq >/dev/null)
  local cli=$cross/tools/cli/pulvane-cli.exe
  if (cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none --virtual-logger \
        download -o windows.zorq >download.log 2>&1) &&
     grep -q $'\r$' "$work/windows.zorq" && tr -d '\r' <"$work/windows.zorq" | cmp -s - "$work/linux.zorq"; then
    echo "-- download: the same file as on Linux, with CR LF line ends"
  else
    echo "!! download differs from Linux's (or failed):"; cat "$work/download.log" || true
    { tr -d '\r' <"$work/windows.zorq" | diff - "$work/linux.zorq" | head -n 10; } || true
    failures=$((failures + 1))
  fi
  cp "$work/windows.zorq" "$work/$czech"
  if (cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none convert "$czech" \
        -o "Převedeno č. 5.zorq" >convert.log 2>&1 &&
      LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none show "Převedeno č. 5.zorq" >show.txt 2>&1) &&
     grep -q "Recordings: *3" "$work/show.txt"; then
    echo "-- convert and show of \"$czech\": ok"
  else
    echo "!! convert/show of the Czech name failed:"; cat "$work/convert.log" "$work/show.txt" || true
    failures=$((failures + 1))
  fi
  # The flow test's PDF report made on Windows (cairo built for Windows), read with poppler.
  if (cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none flowtest windows.zorq \
        --pdf "Zpráva č. 5.pdf" >flowtest.txt 2>&1; [ -s "Zpráva č. 5.pdf" ]) &&
     [ "$(pdfinfo "$work/Zpráva č. 5.pdf" | sed -n 's/^Pages: *//p')" = 1 ] &&
     (cd "$work" && LC_ALL=C "$linux/tools/cli/pulvane-cli" --settings none flowtest \
        linux.zorq --pdf linux.pdf >/dev/null 2>&1; [ -s linux.pdf ]) &&
     [ "$(pdftotext -layout "$work/Zpráva č. 5.pdf" -)" = "$(pdftotext -layout "$work/linux.pdf" -)" ]; then
    echo "-- flow test report: one PDF page with the same text as the Linux tool's"
  else
    echo "!! flow test report:"; cat "$work/flowtest.txt" || true; failures=$((failures + 1))
  fi
  # Linux reads the file written on Windows.
  if LC_ALL=C "$linux/tools/cli/pulvane-cli" --settings none show "$work/Převedeno č. 5.zorq" |
       grep -q "Recordings: *3"; then
    echo "-- the file written on Windows opens on Linux"
  else
    echo "!! Linux cannot read the file written on Windows"; failures=$((failures + 1))
  fi

  echo "== pulvane-cli.exe: a live run, and the register in the local application data"
  # The virtual logger's clock and its steady time source are set up at its start, whatever
  # order Windows runs the constructors in: a live run of 5 s saves its samples, and the
  # logger's clock is the host's (it stood in 2057, and a live run got no sample, when the
  # DLL's start ran before the clock's own constructors).
  local samples clock
  if (cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none --virtual-logger \
        live --duration 5 -o live.zorq >live.log 2>&1) &&
     samples=$(LC_ALL=C "$linux/tools/cli/pulvane-cli" --settings none show "$work/live.zorq" |
               sed -n 's/^ *Samples: *//p') && [ "${samples:-0}" -ge 3 ]; then
    echo "-- live run of 5 s: $samples samples saved"
  else
    echo "!! the live run saved no samples:"; cat "$work/live.log" || true; failures=$((failures + 1))
  fi
  clock=$(cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none --virtual-logger \
            info --json 2>/dev/null | sed -n 's/.*"clock": "\([^"]*\)".*/\1/p')
  if [ -n "$clock" ] && [ $(( $(date -d "$clock" +%s) - $(date +%s) )) -lt 86400 ] &&
     [ $(( $(date +%s) - $(date -d "$clock" +%s) )) -lt 86400 ]; then
    echo "-- the virtual logger's clock: $clock"
  else
    echo "!! the virtual logger's clock is not the host's: '$clock'"; failures=$((failures + 1))
  fi
  # The register: filed from one folder, listed from another, its file in the user's local
  # application data and in no current or program folder. A register an earlier version left
  # in the folder it ran in is pointed out, and copied by move-old (an empty register of the
  # first command before it is no obstacle); the old file stays.
  local localdata regfile listed
  localdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | head -n 1)
  regfile=$localdata/Pulvane/hydrants.sqlite
  mkdir -p "$work/earlier" "$work/filing" "$work/listing"
  LC_ALL=C "$linux/tools/cli/pulvane-cli" --settings none register \
    --db "$work/earlier/hydrants.sqlite" add "$work/linux.zorq" --hydrant OLD-1 >/dev/null
  if (cd "$work/earlier" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" register list \
        >note.txt 2>&1) && grep -q "register move-old" "$work/earlier/note.txt" &&
     (cd "$work/earlier" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" register move-old \
        >moved.txt 2>&1) && grep -q "copied" "$work/earlier/moved.txt" &&
     [ -f "$work/earlier/hydrants.sqlite" ]; then
    echo "-- an earlier version's register: pointed out, copied by move-old, the old file kept"
  else
    echo "!! the earlier version's register:"; cat "$work/earlier/note.txt" "$work/earlier/moved.txt" || true
    failures=$((failures + 1))
  fi
  listed=$(cd "$work/filing" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" register add \
             ../windows.zorq --recording 1 --hydrant PRG-0042 >filed.txt 2>&1 &&
           cd "$work/listing" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" register list 2>&1) || true
  if grep -q "^PRG-0042" <<<"$listed" && grep -q "^OLD-1" <<<"$listed" && [ -s "$regfile" ] &&
     ! ls "$work"/hydrants.sqlite "$work"/filing/hydrants.sqlite "$work"/listing/hydrants.sqlite \
          "$(dirname "$cli")"/hydrants.sqlite >/dev/null 2>&1; then
    echo "-- register filed in one folder, listed in another: ${regfile#"$WINEPREFIX"/}"
  else
    echo "!! the register is not in the local application data:"; cat "$work/filing/filed.txt" || true
    echo "$listed"; find "$work" "$(dirname "$cli")" "$WINEPREFIX/drive_c/users" -name 'hydrants.sqlite*' || true
    failures=$((failures + 1))
  fi
  # A profile whose folder has Czech letters and a space in it.
  local profile="C:\\users\\Jiří Novák\\AppData\\Local"
  if (cd "$work/listing" && LC_ALL=C.UTF-8 timeout 120 "$wine" cmd /c \
        "set LOCALAPPDATA=$profile& Z:${cli//\//\\} register list" >czech.txt 2>&1) &&
     [ -s "$WINEPREFIX/drive_c/users/Jiří Novák/AppData/Local/Pulvane/hydrants.sqlite" ]; then
    echo "-- with LOCALAPPDATA=$profile: the register made there"
  else
    echo "!! no register under $profile:"; cat "$work/listing/czech.txt" || true
    failures=$((failures + 1))
  fi

  echo "== pulvane-cli.exe: the register on PostgreSQL over TLS, the password from pgpass.conf"
  local pgdb="$pg_uri/cli?sslmode=verify-full" said
  PGPASSWORD=$pg_password psql -q -X "host=127.0.0.1 port=$pg_port user=pulvane dbname=postgres sslmode=require" \
    -c "CREATE DATABASE cli" >/dev/null 2>&1 || true
  listed=$( (cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none register --db "$pgdb" \
               add windows.zorq --recording 1 --hydrant PG-7 >pgadd.txt 2>&1 &&
             LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none register --db "$pgdb" list 2>&1) ) || true
  if grep -q "^PG-7" <<<"$listed"; then
    echo "-- filed and listed on the server (verify-full against root.crt, scram-sha-256)"
  else
    echo "!! the register on PostgreSQL:"; cat "$work/pgadd.txt" || true; echo "$listed"
    failures=$((failures + 1))
  fi
  # A server whose certificate another CA signed is refused under verify-full.
  said=$(cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none register \
           --db "$pg_uri/cli?sslmode=verify-full&sslrootcert=Z:${pg_dir//\//\\}\\other.crt" list 2>&1) || true
  if grep -qi "certificate" <<<"$said" && ! grep -q "^PG-7" <<<"$said"; then
    echo "-- verify-full with another CA: refused"
  else
    echo "!! verify-full took a server it cannot verify: $said"; failures=$((failures + 1))
  fi
  # A password in the settings is refused, and neither it nor one on the command line shows in
  # any message.
  mkdir -p "$work/pgsettings"
  printf 'database=postgresql://pulvane:%s@127.0.0.1:%s/cli?sslmode=require\r\n' "$pg_password" "$pg_port" \
    >"$work/pgsettings/pulvane-register.ini"
  said=$(cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings 'pgsettings\ktxv48.ini' \
           register list 2>&1; LC_ALL=C.UTF-8 timeout 120 "$wine" "$cli" --settings none register \
           --db "postgresql://pulvane:$pg_password@127.0.0.1:1/cli" list 2>&1) || true
  if grep -q "pgpass.conf" <<<"$said" && grep -q "127.0.0.1:1" <<<"$said" && ! grep -q "$pg_password" <<<"$said"; then
    echo "-- a password in pulvane-register.ini refused; no message shows a password"
  else
    echo "!! the password's messages:"; sed "s/$pg_password/<the password>/g" <<<"$said"
    failures=$((failures + 1))
  fi

  echo "== pulvane.exe --virtual-logger, in both languages"
  # The settings as the program keeps them in the roaming application data, with the tips at
  # start switched off: their window would hide the graph.
  local appdata
  appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n 1)
  printf '1\r\n98\r\n0\r\n0\r\n0\r\n0\r\n0\r\n' >"$appdata/ktxv48.ini"
  local lang picture locale dpi width96=0 height96=0
  for lang in en cs en-144dpi; do
    picture=$out/windows-main-window.png locale=C.UTF-8 dpi=96
    [ "$lang" = cs ] && picture=$out/windows-main-window-cs.png locale=cs_CZ.UTF-8
    if [ "$lang" = en-144dpi ]; then
      # Windows' 150 %: 144 dots per inch, on a screen as large as a 1920 x 1200 laptop's.
      picture=$out/windows-main-window-144dpi.png dpi=144
      kill "$xvfb_pid" 2>/dev/null || true
      start_display 1920x1200x24
      timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
        >/dev/null 2>&1
      timeout 30 "$wineserver" -w || true
    fi
    # From the staged folder, laid out as installed: the virtual logger's DLL and the
    # catalogues beside the program. It opens the file downloaded above. Wine takes its
    # Windows language from the locale; the program then sees no LANG or LC_ALL, as on
    # Windows, and follows Windows' language.
    (cd "$work" && LC_ALL=$locale timeout 300 "$wine" cmd /c \
       "set LC_ALL=& set LANG=& set LANGUAGE=& Z:${stage//\//\\}\\pulvane.exe --virtual-logger windows.zorq" \
       >gui.log 2>&1 &)
    if wait_for_window "windows.zorq"; then
      # A click on the first recording of the list draws its graph (no window manager: the
      # window's own geometry places the click).
      local x y X Y WIDTH HEIGHT
      eval "$(xdotool search --name "^windows.zorq\$" getwindowgeometry --shell | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/\1=/p')"
      x=$((X + WIDTH - 300 * dpi / 96)) y=$((Y + 230 * dpi / 96))
      # The first click brings the window forward, the second selects.
      xdotool mousemove "$x" "$y" click 1 sleep 1 click 1
      sleep 5 # let it finish painting for the picture
      /usr/bin/import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$picture"
      if xdotool search --name "^(Help tips|Tipy pro nápovědu)\$" >/dev/null 2>&1; then
        echo "!! the settings in %APPDATA% were not read: the tips opened"; failures=$((failures + 1))
      fi
      echo "-- main window ($lang) with the file open: $picture (${WIDTH}x$HEIGHT)"
      [ "$lang" = en ] && width96=$WIDTH
      if [ "$lang" = en ]; then
        # Capture saves the graph as a PDF in vectors (wxWidgets' cairo drawing, as on Linux):
        # the Capture button; in Wine's save dialog the name without its extension, the last
        # file type (PDF), Save (the places from the dialog's lower right corner).
        local pdf=$work/graf.pdf name DX DY DW DH
        xdotool mousemove $((X + 284)) $((Y + 50)) click 1
        if wait_for_window "Save picture"; then
          eval "$(xdotool search --name "^Save picture\$" getwindowgeometry --shell |
                  sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/D\1=/p' | sed 's/^DWIDTH/DW/; s/^DHEIGHT/DH/')"
          name=${pdf%.pdf}
          xdotool mousemove $((DX + DW - 344)) $((DY + DH - 42)) click 1 sleep 0.5
          xdotool type --delay 30 "Z:${name//\//\\}"
          xdotool key Tab End sleep 0.5
          xdotool mousemove $((DX + DW - 113)) $((DY + DH - 17)) click 1
          for _ in $(seq 60); do [ -s "$pdf" ] && break; sleep 0.5; done
        fi
        sleep 1
        if [ -s "$pdf" ] && [ "$(pdfimages -list "$pdf" 2>/dev/null | tail -n +3 | wc -l)" = 0 ] &&
           pdftotext "$pdf" - 2>/dev/null | grep -q "Flow"; then
          echo "-- the graph saved as PDF: vectors and text, no picture ($(pdffonts "$pdf" 2>/dev/null | tail -n +3 | wc -l) fonts)"
        else
          echo "!! the graph saved as PDF: $(ls -l "$pdf" 2>&1)"; pdfimages -list "$pdf" 2>&1 | head -n 5 || true
          failures=$((failures + 1))
        fi
      fi
      [ "$lang" = en ] && height96=$HEIGHT
      # Per-monitor DPI aware, the program lays itself out larger at 144 DPI (its sizes,
      # pictures and fonts; a program unaware of the DPI would keep its size).
      if [ "$dpi" = 144 ] && { [ $((WIDTH * 100)) -lt $((width96 * 120)) ] ||
                               [ $((HEIGHT * 100)) -lt $((height96 * 135)) ]; }; then
        echo "!! at 144 DPI the window is ${WIDTH}x$HEIGHT, at 96 DPI ${width96}x$height96"
        failures=$((failures + 1))
      fi
    else
      echo "!! no main window ($lang)"; cat "$work/gui.log" || true; failures=$((failures + 1))
    fi
    timeout 30 "$wineserver" -k || true
  done

  echo "== installer: for all users, over the running program, uninstalled without the user's data"
  new_prefix
  local dest=$WINEPREFIX/drive_c/Pulvane setup=$out/pulvane-setup-$version.exe
  local roaming localapp rc f bad
  roaming=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n 1)
  localapp=${roaming%/Roaming}/Local
  # The user's settings (the tips at start off) and register, as an earlier version left them.
  mkdir -p "$localapp/Pulvane"
  printf '1\r\n98\r\n0\r\n0\r\n0\r\n0\r\n0\r\n' >"$roaming/ktxv48.ini"
  cp "$work/earlier/hydrants.sqlite" "$localapp/Pulvane/hydrants.sqlite"
  cp "$localapp/Pulvane/hydrants.sqlite" "$work/register-before.sqlite"
  timeout 300 "$wine" "$setup" /S '/D=C:\Pulvane'
  timeout 120 "$wineserver" -w || true
  if [ -f "$dest/pulvane.exe" ] && [ -f "$dest/uninstall.exe" ] &&
     [ -f "$dest/locale/cs/LC_MESSAGES/pulvane.mo" ] &&
     ls "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pulvane/" | grep -q "Try with the Virtual Logger" &&
     ls "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pulvane/" | grep -q "Help - the logger's USB driver" &&
     timeout 60 "$wine" reg query 'HKLM\Software\Classes\Pulvane.Workspace\shell\open\command' >/dev/null 2>&1 &&
     (cd "$work" && LC_ALL=C.UTF-8 timeout 120 "$wine" "$dest/pulvane-cli.exe" --settings none --virtual-logger info |
        grep -q "Firmware version") &&
     (LANG=cs_CZ.UTF-8 timeout 60 "$wine" "$dest/pulvane-cli.exe" --help | grep -q "Použití\|Záznamník\|záznamník"); then
    echo "-- installed into C:\\Pulvane; the installed CLI talks to the virtual logger, in Czech too"
  else
    echo "!! the installed programs are not complete or do not run"
    { ls -R "$dest" | head -n 30; } || true
    failures=$((failures + 1))
  fi
  # Apps & features, and the version resources of the installed files and of the setup.
  local entry missing=
  entry=$(timeout 60 "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pulvane' 2>/dev/null | tr -d '\r')
  for f in DisplayVersion Publisher URLInfoAbout InstallLocation EstimatedSize DisplayIcon UninstallString; do
    grep -q "^ *$f " <<<"$entry" || missing="$missing $f"
  done
  if [ -z "$missing" ] && grep -q "DisplayVersion *REG_SZ *$version\$" <<<"$entry" &&
     grep -q 'InstallLocation *REG_SZ *C:\\Pulvane$' <<<"$entry"; then
    echo "-- Apps & features: $(sed -n 's/^ *\(DisplayVersion\|Publisher\|URLInfoAbout\|EstimatedSize\) *REG_[A-Z]* *\(.*\)/\1=\2/p' <<<"$entry" | tr '\n' ' ')"
  else
    echo "!! the Apps & features entry lacks:$missing"; echo "$entry"; failures=$((failures + 1))
  fi
  bad=
  for f in pulvane.exe pulvane-cli.exe pulvane-vlog.dll; do
    [ "$(version_field "$dest/$f" FileVersion)" = "$vi_version" ] &&
      [ "$(version_field "$dest/$f" ProductVersion)" = "$vi_version" ] &&
      [ "$(version_field "$dest/$f" CompanyName)" = Pulvane ] &&
      [ "$(version_field "$dest/$f" OriginalFilename)" = "$f" ] &&
      [ -n "$(version_field "$dest/$f" FileDescription)" ] || bad="$bad $f"
  done
  [ "$(version_field "$setup" ProductVersion)" = "$vi_version" ] &&
    [ "$(version_field "$setup" CompanyName)" = Pulvane ] || bad="$bad setup"
  if [ -z "$bad" ]; then
    echo "-- version resources $vi_version in pulvane.exe (\"$(version_field "$dest/pulvane.exe" FileDescription)\"), pulvane-cli.exe, pulvane-vlog.dll and the setup"
  else
    echo "!! version resources wrong in:$bad"; failures=$((failures + 1))
  fi
  # The program running from the folder: a silent install over it stops with an exit code and
  # replaces nothing; once it is closed, the install goes through.
  (cd "$work" && LC_ALL=C.UTF-8 timeout 300 "$wine" "$dest/pulvane.exe" --virtual-logger windows.zorq \
     >running.log 2>&1 &)
  if wait_for_window "windows.zorq"; then
    rc=0
    timeout 300 "$wine" "$setup" /S '/D=C:\Pulvane' || rc=$?
    timeout 30 "$wineserver" -k || true
    if [ "$rc" != 0 ] && timeout 300 "$wine" "$setup" /S '/D=C:\Pulvane'; then
      echo "-- over the running program: the silent install stopped with exit code $rc; closed, it went through"
    else
      echo "!! the silent install over the running program ended with exit code $rc"; failures=$((failures + 1))
    fi
  else
    echo "!! the installed program did not start"; cat "$work/running.log" || true; failures=$((failures + 1))
  fi
  timeout 120 "$wineserver" -w || true
  timeout 120 "$wine" "$dest/uninstall.exe" /S /AllUsers
  timeout 120 "$wineserver" -w || true
  if [ ! -e "$dest/pulvane.exe" ] && [ ! -e "$dest/pulvane-vlog.dll" ] &&
     ! timeout 60 "$wine" reg query 'HKLM\Software\Classes\Pulvane.Workspace' >/dev/null 2>&1 &&
     [ -f "$roaming/ktxv48.ini" ] && cmp -s "$localapp/Pulvane/hydrants.sqlite" "$work/register-before.sqlite"; then
    echo "-- uninstalled: the programs, the menu entries and the file type are gone; the settings and the register stay"
  else
    echo "!! the uninstaller left the programs, or took the user's settings or register"; failures=$((failures + 1))
  fi

  echo "== installer: for this user alone, in Czech, signed, an upgrade over an older version"
  # A throwaway code-signing certificate, its password in a file.
  local sign=$work/sign
  mkdir -p "$sign"
  (cd "$sign" && openssl rand -hex 16 >password &&
   openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Pulvane test signing" \
     -addext "extendedKeyUsage=codeSigning" -keyout key.pem -out cert.pem &&
   openssl pkcs12 -export -inkey key.pem -in cert.pem -passout file:password -out sign.pfx) \
     >"$sign/openssl.log" 2>&1
  local signed=$work/pulvane-setup-signed.exe older=$work/pulvane-setup-0.9.exe
  INSTALLER_VERSION=0.9 make_installer "$work/stage-older" "$older" -DFAST >/dev/null
  PULVANE_SIGN_PFX=$sign/sign.pfx PULVANE_SIGN_PASSWORD_FILE=$sign/password PULVANE_SIGN_CA=$sign/cert.pem \
    make_installer "$work/stage-signed" "$signed" -DFAST >/dev/null
  new_prefix
  roaming=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n 1)
  localapp=${roaming%/Roaming}/Local
  local mine=$localapp/Programs/Pulvane menu="$roaming/Microsoft/Windows/Start Menu/Programs/Pulvane"
  local hkcu='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pulvane'
  LC_ALL=cs_CZ.UTF-8 timeout 300 "$wine" "$older" /S /CurrentUser
  timeout 120 "$wineserver" -w || true
  mkdir -p "$localapp/Pulvane"
  printf '1\r\n98\r\n0\r\n0\r\n0\r\n0\r\n0\r\n' >"$roaming/ktxv48.ini"
  cp "$work/register-before.sqlite" "$localapp/Pulvane/hydrants.sqlite"
  if [ -f "$mine/pulvane.exe" ] && [ -f "$menu/Vyzkoušet s virtuálním záznamníkem.lnk" ] &&
     [ -f "$menu/Nápověda - ovladač USB záznamníku.lnk" ] &&
     timeout 60 "$wine" reg query "$hkcu" /v DisplayVersion 2>/dev/null | grep -q "0\.9" &&
     ! timeout 60 "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pulvane' >/dev/null 2>&1 &&
     ! timeout 60 "$wine" reg query 'HKLM\Software\Classes\.zorq' >/dev/null 2>&1; then
    echo "-- the older version for this user alone: ${mine#"$WINEPREFIX"/}, Czech Start-menu names, nothing for all users"
  else
    echo "!! the per-user install:"; ls "$mine" "$menu" || true; failures=$((failures + 1))
  fi
  # The upgrade finds the earlier install and stays for this user; an English Windows now.
  LC_ALL=C.UTF-8 timeout 300 "$wine" "$signed" /S
  timeout 120 "$wineserver" -w || true
  if timeout 60 "$wine" reg query "$hkcu" /v DisplayVersion 2>/dev/null | grep -q "REG_SZ *$version" &&
     [ -f "$menu/Try with the Virtual Logger.lnk" ] && [ ! -e "$menu/Vyzkoušet s virtuálním záznamníkem.lnk" ] &&
     ! timeout 60 "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pulvane' >/dev/null 2>&1 &&
     [ -f "$roaming/ktxv48.ini" ] && cmp -s "$localapp/Pulvane/hydrants.sqlite" "$work/register-before.sqlite"; then
    echo "-- upgraded to $version in the same place, the settings and the register kept"
  else
    echo "!! the upgrade:"; timeout 60 "$wine" reg query "$hkcu" || true; ls "$menu" || true
    failures=$((failures + 1))
  fi
  bad=
  for f in "$signed" "$mine/pulvane.exe" "$mine/pulvane-cli.exe" "$mine/pulvane-vlog.dll" "$mine/uninstall.exe"; do
    osslsigncode verify -CAfile "$sign/cert.pem" -in "$f" >"$work/verify.log" 2>&1 || bad="$bad ${f##*/}"
  done
  # A byte changed after signing: the signature no longer holds.
  cp "$signed" "$work/altered.exe"
  printf 'X' | dd of="$work/altered.exe" bs=1 seek=4096 conv=notrunc status=none
  if [ -z "$bad" ] && ! osslsigncode verify -CAfile "$sign/cert.pem" -in "$work/altered.exe" >/dev/null 2>&1; then
    echo "-- signed with the throwaway certificate and verified: the setup, both programs, the DLL and the uninstaller; an altered copy fails"
  else
    echo "!! signatures that do not verify:$bad"; cat "$work/verify.log" || true; failures=$((failures + 1))
  fi
  timeout 120 "$wine" "$mine/uninstall.exe" /S /CurrentUser /RemoveUserData
  timeout 120 "$wineserver" -w || true
  if [ ! -e "$mine/pulvane.exe" ] && [ ! -e "$menu" ] && [ ! -e "$roaming/ktxv48.ini" ] &&
     [ ! -e "$localapp/Pulvane" ] && ! timeout 60 "$wine" reg query "$hkcu" >/dev/null 2>&1; then
    echo "-- uninstalled with /RemoveUserData: the programs, the settings and the register are gone"
  else
    echo "!! the per-user uninstall left something"; failures=$((failures + 1))
  fi
  rm -rf "$work"
  if [ "$failures" -gt 0 ]; then
    echo "== Windows checks: $failures failed"
    return 1
  fi
  echo "== Windows checks: all passed"
}

# The whole run is one function, read in full before it starts: editing this file while a
# run is under way cannot change what that run does next.
main() {
  build_libraries
  [ "$libraries_only" = 1 ] && return
  build_programs
  make_installer
  if [ "$run_tests" = 1 ]; then run_tests; fi
}
main; exit
