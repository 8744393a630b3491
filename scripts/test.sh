#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test: the window tests under
# Xvfb, the headless tests again under AddressSanitizer and UndefinedBehaviorSanitizer, each
# fuzz target for about a minute, the Debian package: built, checked, installed on this
# machine, started, and purged again (scripts/check-package.sh), and the Windows build with its
# checks under Wine (scripts/windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export GTK_OVERLAY_SCROLLING=0
# Let ccache reuse objects built from another checkout of the same sources.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
jobs=$(nproc)

rm -rf build/ci build/asan build/fuzz build/windows/cross

# The Windows libraries (wxWidgets above all) build once per machine, cached outside the
# clone. When they are not there yet, they build beside the Linux part at the lowest
# priority, on the processor time its single-threaded steps leave idle.
mkdir -p build
nice -n 19 bash scripts/windows.sh --libraries >build/windows-libraries.log 2>&1 &
windows_libraries=$!
trap 'kill "$windows_libraries" 2>/dev/null || true' EXIT

echo "== build"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/ci -j "$jobs"

echo "== build with sanitizers (headless)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPULVANE_GUI=OFF \
  -DPULVANE_SANITIZE=ON -DPULVANE_BENCH=OFF
cmake --build build/asan -j "$jobs"

echo "== build fuzz targets"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPULVANE_GUI=OFF -DPULVANE_FUZZ=ON -DPULVANE_BENCH=OFF -DPULVANE_TESTS=OFF
cmake --build build/fuzz -j "$jobs"

echo "== fuzz"
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds/." "$corpus/"
  echo "-- $name for ${FUZZ_SECONDS}s"
  "$target" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
done

echo "== headless tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== Debian package: build, check, install, start, purge"
bash scripts/package.sh >build/package.log 2>&1 || { tail -n 60 build/package.log; exit 1; }
tail -n 1 build/package.log
bash scripts/check-package.sh

echo "== all tests"
# -noreset: Xvfb otherwise resets whenever its last client leaves, and a test process that
# connects during that reset fails to open the display.
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
  ctest --test-dir build/ci --output-on-failure -j "$jobs"

echo "== Windows: cross-built, checked under Wine, installed and uninstalled"
if ! wait "$windows_libraries"; then
  tail -n 40 build/windows-libraries.log
  exit 1
fi
grep -- '^-- ' build/windows-libraries.log || true
PULVANE_LINUX_BUILD=build/ci bash scripts/windows.sh --test
