#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test: the Debian package is
# built together with the tests (scripts/package.sh --with-tests), which then run on the very
# programs it holds, the window tests under Xvfb; the package is checked, installed on this
# machine, started, and purged again (scripts/check-package.sh); the headless tests run again
# under AddressSanitizer and UndefinedBehaviorSanitizer; each fuzz target runs for about a
# minute; and the Windows build is checked under Wine (scripts/windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
bash scripts/deps.sh
export GTK_OVERLAY_SCROLLING=0
# Let ccache reuse objects built from another checkout of the same sources.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
jobs=$(nproc)
version=$(pulvane_version)
tree=build/package/pulvane-$version/_build
step() { printf '== %s (at %d s)\n' "$1" "$SECONDS"; }

# (scripts/package.sh starts build/package afresh itself.)
rm -rf build/asan build/fuzz build/windows/cross

# The Windows libraries (wxWidgets above all) build once per machine, cached outside the
# clone. When they are not there yet, they build beside the Linux part at the lowest
# priority, on the processor time its single-threaded steps leave idle.
mkdir -p build
nice -n 19 bash scripts/windows.sh --libraries >build/windows-libraries.log 2>&1 &
windows_libraries=$!
trap 'kill "$windows_libraries" 2>/dev/null || true' EXIT

step "build: the Debian package with the tests"
bash scripts/package.sh --with-tests >build/package.log 2>&1 || { tail -n 60 build/package.log; exit 1; }
tail -n 1 build/package.log

step "build with sanitizers (headless)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPULVANE_GUI=OFF \
  -DPULVANE_SANITIZE=ON -DPULVANE_BENCH=OFF
cmake --build build/asan -j "$jobs"

step "build fuzz targets"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPULVANE_GUI=OFF -DPULVANE_FUZZ=ON -DPULVANE_BENCH=OFF -DPULVANE_TESTS=OFF
cmake --build build/fuzz -j "$jobs"

step "fuzz"
fuzz_one() { # fuzz_one TARGET: runs it from its seeds; its output goes to build/fuzz/NAME.log
  local name corpus seeds
  name=$(basename "$1")
  corpus=build/fuzz/corpus/$name
  seeds=fuzz/seeds/${name#fuzz_}
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then cp -r "$seeds/." "$corpus/"; fi
  "$1" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$corpus" >"build/fuzz/$name.log" 2>&1
}
# Each target uses one processor: as many run at a time as there are processors.
targets=(build/fuzz/fuzz/fuzz_*)
failed=()
for ((i = 0; i < ${#targets[@]}; i += jobs)); do
  pids=()
  for target in "${targets[@]:i:jobs}"; do
    fuzz_one "$target" &
    pids+=("$!")
  done
  for ((k = 0; k < ${#pids[@]}; ++k)); do
    wait "${pids[k]}" || failed+=("${targets[i + k]}")
  done
done
for target in "${targets[@]}"; do
  echo "-- $(basename "$target") for ${FUZZ_SECONDS}s"
  tail -n 12 "build/fuzz/$(basename "$target").log"
done
for target in "${failed[@]}"; do
  echo "== $(basename "$target") failed:" >&2
  tail -n 80 "build/fuzz/$(basename "$target").log" >&2
done
[ ${#failed[@]} -eq 0 ]

step "headless tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

step "Debian package: check, install, start, purge"
bash scripts/check-package.sh

step "all tests"
# -noreset: Xvfb otherwise resets whenever its last client leaves, and a test process that
# connects during that reset fails to open the display.
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
  ctest --test-dir "$tree" --output-on-failure -j "$jobs"

step "the program scripts/run.sh starts speaks the user's language"
bash scripts/run.sh --check

step "Windows: cross-built, checked under Wine, installed and uninstalled"
if ! wait "$windows_libraries"; then
  tail -n 40 build/windows-libraries.log
  exit 1
fi
grep -- '^-- ' build/windows-libraries.log || true
PULVANE_LINUX_BUILD="$tree" bash scripts/windows.sh --test
step "done"
