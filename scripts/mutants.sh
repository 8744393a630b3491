#!/usr/bin/env bash
# Mutation check of the program's safety rules: each mutation below weakens one rule by a
# small change of one source file; the tests that pin the rule must then fail. Not part of
# CI: run it by hand after changing a rule or its tests.
#
#   scripts/mutants.sh              every mutation
#   scripts/mutants.sh lock- sync-  only those whose name starts so
#   scripts/mutants.sh --list       the names, with their rule
#   scripts/mutants.sh --check      only that every mutation still applies (no build)
#
# The checkout is never changed: its files (tracked, and new ones not ignored) are copied
# to $MUTANTS_DIR/tree (build/mutants/tree by default), which has build folders of its own
# (headless for the "core" label, with the windows for "ui"). A mutation whose text is not
# found exactly once is an error, not a survivor. Exit status 0 when every mutation was caught.
set -uo pipefail

# ---------------------------------------------------------------------------------------------
# The mutations: name, test labels to run (core: the core and command-line tests, ui: the
# window tests), the file (or several candidate files, space-separated, globs allowed: the one
# that holds the text exactly once is mutated), the text as it stands, and what it becomes.
# Texts are literal (no patterns); $'...' for line breaks.
NAMES=() LABELS=() FILES=() OLDS=() NEWS=()
m() { NAMES+=("$1"); LABELS+=("$2"); FILES+=("$3"); OLDS+=("$4"); NEWS+=("$5"); }

# The download: two passes compared byte for byte; a second attempt must agree with the first.
D=src/core/recordings/LoggerDownload.cpp
m dl-compare-no-samples    core $D 'samples == o.samples;' 'true;'
m dl-compare-no-firmware   core $D 'return firmware == o.firmware && header == o.header' \
                                   'return header == o.header'
m dl-retry-agrees-alone    core $D \
    'same = first == second && (attempt == 0 || first == earlier[0] || first == earlier[1]);' \
    'same = first == second;'
m dl-retry-first-pass-only core $D '|| first == earlier[0] || first == earlier[1]);' \
                                   '|| first == earlier[0]);'
m dl-no-second-attempt     core $D 'attempt < 2 && !same' 'attempt < 1 && !same'
m dl-unverified-accepted   core $D 'if (!same) {' 'if (false) {'

# The erase rule: a whole, consistent, non-empty download, saved with nothing deleted.
S=src/core/recordings/WorkspaceSession.cpp
m erase-inconsistent       core $D 'verified && consistent() && decoded' 'verified && decoded'
m erase-empty-logger       core $D 'decoded.plan.incidentCount > 0;' 'decoded.plan.incidentCount >= 0;'
m erase-any-download       core $S 'm_erasePending = download.MayEraseOnceConfirmed();' \
                                   'm_erasePending = download.ok();'
m erase-after-delete       core src/core/recordings/WorkspaceSession.h \
    'void WithholdErase() { m_erasePending = false; }' 'void WithholdErase() {}'
m erase-kept-on-replace    core $S 'm_eraseAllowed = false;' ''
m erase-failed-save-counts core $S 'if (!WriteWorkspaceFile(nativePath, m_recordings, error)) {' \
                                   'if (!WriteWorkspaceFile(nativePath, m_recordings, error) && false) {'

# An uncalibrated logger is erased only after the user confirmed it.
m uncal-no-confirmation    core $D \
    'return MayEraseOnceConfirmed() && (!pressureUncalibrated || uncalibratedEraseConfirmed) &&' \
    'return MayEraseOnceConfirmed() &&'
# A table that cannot be true (erased flash, a start that is no date) is erased only after the
# user's word after the warning.
m doubtful-no-confirmation core $D '(!doubtful() || doubtfulEraseConfirmed);' 'true;'
m uncal-operation-unasked  core src/core/operations/DownloadOperation.cpp \
    'read.uncalibratedEraseConfirmed = questions.ConfirmUncalibratedErase();' \
    'read.uncalibratedEraseConfirmed = questions.ConfirmUncalibratedErase() || true;'
m uncal-needs-zero-offset  core $D 'pressureScale == 0 && plan.header.pressureHundredths == 0;' \
    'pressureScale == 0 && plan.header.pressureHundredths == 0 && plan.header.pressureZero == 0;'
m uncal-either-part-zero   core $D 'pressureScale == 0 && plan.header.pressureHundredths == 0;' \
                                   'pressureScale == 0 || plan.header.pressureHundredths == 0;'

# The file is on the disk (file and folder synced) before the erase destroys the other copy.
F=src/core/files/SafeFile.cpp
m sync-nothing             core $F 'return sync(path, O_RDONLY) && sync(folder, O_RDONLY | O_DIRECTORY);' \
                                   '(void)sync; return true;'
m sync-file-only           core $F 'return sync(path, O_RDONLY) && sync(folder, O_RDONLY | O_DIRECTORY);' \
                                   'return sync(path, O_RDONLY);'
m sync-skipped-before-erase core 'src/core/operations/*.cpp tools/cli/DownloadCommand.cpp' \
                                   'if (!SyncFileAndFolder(' 'if (false && !SyncFileAndFolder('

# One program at a time per logger.
m lock-no-flock            core src/core/device/LoggerLockPosix.cpp \
                                   'r = ::flock(fd, LOCK_EX | LOCK_NB);' 'r = 0;'
m lock-busy-taken          core src/core/device/LoggerLock.cpp \
                                   'holder = ParseHolder(note); return Result::Busy;' \
                                   'holder = ParseHolder(note); return Result::Taken;'
m lock-key-as-is           core src/core/device/LoggerLock.cpp "name += plain ? ch : '_';" 'name += ch;'
m lock-never-released      core src/core/device/LoggerLock.cpp 'lockfile::Close(handle);' ''
m lock-folder-unchecked    core src/core/device/LoggerLockPosix.cpp \
                                   'if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {' 'if (false) {'
m hold-busy-goes-on        core src/core/device/LoggerAccess.cpp \
                                   'hold.status = LoggerHold::Status::Busy;' \
                                   'hold.status = LoggerHold::Status::Held;'

# The live run: lost replies become counted gaps, the count rounded to the nearest sample.
L=src/core/live/LiveSession.cpp
m live-gap-truncated       core $L ': (span + interval_ / 2) / interval_;' \
                                   ': span / interval_;'
m live-gap-one-short       core $L 'made - sinceSettled_);' 'made - sinceSettled_ - 1);'
m live-lost-reply-trusted  core $L $'lost.\n        doubt_ = true;' 'lost.'
m live-count-byte-unchecked core $L 'if (block.countByte % 3 != 0 || block.countByte' 'if (block.countByte'
m live-too-many-accepted   core $L 'return sinceSettled_ + block.sampleCount <= made + (made + 1) / 2 + 1;' \
                                   'return made >= 0;'
m live-held-not-held       core $L $'if (doubt_) {\n            held_' $'if (false) {\n            held_'
m live-no-restart          core $L 'if (usb.SetLogging(true)) {' 'if (false) {'
# Not here: dropping the stop's "if (!emptied) doubt_ = true;" changes nothing, since a read
# that fails has set the doubt already and 20000 full reads are more than a logger holds.
m status-time-rounded      core src/core/live/StatusPoll.cpp 'std::trunc((freeMemory' 'std::round((freeMemory'

# An output onto its own input is refused.
m same-file-never          core src/core/files/SameFile.cpp 'return !ec && same;' 'return false;'
m same-file-by-name        core src/core/files/SameFile.cpp \
                                   'const bool same = std::filesystem::equivalent(a, b, ec);' \
                                   'const bool same = a == b;'
m same-file-cli-unasked    core tools/cli/FileCommands.cpp 'if (!IsSameFile(input, output))' 'if (true)'
m same-file-csv-export     ui   src/gui/frame/FileHandlers.cpp \
                                   'if (IsSameFile(Native(path), Native(m_session.FileName()))) {' \
                                   'if (false) {'

# A damaged workspace file opens with what was complete, and without a file name.
W=src/core/recordings/WorkspaceReader.cpp
m ws-cut-drops-complete    core $W $'INT32_MAX)))) {\n                Deliver();' 'INT32_MAX)))) {'
m ws-cut-last-number-kept  core $W 'if (pending && pending->GetSampleCount() > 0 && in.AtEnd() && !in.EndsWithSpace()) {' \
                                   'if (false) {'
m ws-trailing-data-kept    core $W 'if (!in.AtEnd())' 'if (false)'
m ws-short-samples-kept    core $W 'return NumberFailed(n, "a sample line");' 'break;'
m ws-last-record-early     core $W 'metric, pressureUnit, samples});' 'metric, pressureUnit, samples}); Deliver();'
m ws-damaged-opened        core src/core/recordings/OpenWorkspace.cpp \
                                   'opening.outcome = r.Ok() ? OpenOutcome::Opened : OpenOutcome::Damaged;' \
                                   'opening.outcome = OpenOutcome::Opened;'
m ws-damaged-named         core $S 'if (opening.outcome == OpenOutcome::Opened) {' \
                                   'if (opening.outcome != OpenOutcome::NotOpened) {'

# A save that failed leaves the target as it was.
C=src/core/files/SafeFileShared.cpp
m safefile-commit-unflushed core $C 'if (!Flush())' 'if (!file)'
m safefile-flush-after-fail core $C 'if (!file || failed)' 'if (!file)'
m safefile-target-unchecked core $C 'if (!safefile::WritableTarget(target, now, why, code)) {' 'if (false) {'
m safefile-temporary-left  core $F $'if (!committed && !tempPath.empty())\n        ::unlink(tempPath.c_str());' ''

# What the spreadsheet and zip writers put out is read back before it is reported as written.
Z=src/core/formats/ZipWriter.cpp
m zip-crc-first-block      core $Z 'static_cast<uint32_t>(crc32_combine(part.crc, b->crc, static_cast<z_off_t>(b->Size())));' \
                                   'part.size == 0 ? b->crc : part.crc;'
m zip-block-not-synced     core $Z 'const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;' \
                                   'const int flush = Z_FINISH;'
m xlsx-measurement-double  core src/core/recordings/XlsxExport.cpp \
    'book.Measurement(row, 2, static_cast<float>(d.shown.Flow(f)));' \
    'book.Measurement(row, 2, static_cast<float>(d.shown.Flow(f) * 1.0001));'

# The flow test: one band's drag never takes the other's edge; the flowing time is its span's.
m band-edge-regrabbed      ui src/gui/plot/mpBands.cpp 'if (m_press != canvas.GetPressCount()) {' 'if (true) {'
m flowtest-flowing-time    core src/core/analysis/FlowTest.cpp 'result.flowingSeconds = s.endTime - s.startTime;' \
                                   'result.flowingSeconds = s.endTime - s.startTime + 1;'
# A list column never cuts its texts.
m list-column-cut          ui src/gui/frame/ListHandlers.cpp 'if (widest + padding > list.GetColumnWidth(col))' 'if (false)'

# ---------------------------------------------------------------------------------------------
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DIR=${MUTANTS_DIR:-$ROOT/build/mutants}
TREE=$DIR/tree
JOBS=${JOBS:-6}
export CCACHE_BASEDIR="$TREE" CCACHE_NOHASHDIR=true GTK_OVERLAY_SCROLLING=0

die() { echo "mutants.sh: $*" >&2; exit 2; }

# The one file among the candidates that holds `old` exactly once, relative to the tree.
# Prints nothing (and fails) when no file or more than one does, or one holds it twice.
target_of() {
    local candidates=$1 old=$2 found="" n f
    for f in $(cd "$TREE" && eval "ls -d $candidates" 2>/dev/null); do
        n=$(OLD=$old perl -0777 -ne 'my $o = $ENV{OLD}; my $c = 0; my $i = 0;
            while (($i = index($_, $o, $i)) >= 0) { $c++; $i += length $o } print $c' "$TREE/$f")
        [ "$n" = 0 ] && continue
        [ "$n" = 1 ] || { echo "$f holds the text $n times" >&2; return 1; }
        [ -z "$found" ] || { echo "both $found and $f hold the text" >&2; return 1; }
        found=$f
    done
    [ -n "$found" ] || { echo "no file of '$candidates' holds the text" >&2; return 1; }
    echo "$found"
}

# Writes the mutated file into the tree.
mutate() {
    local file=$1 old=$2 new=$3
    OLD=$old NEW=$new perl -0777 -e 'my ($f) = @ARGV; open my $in, "<", $f or die "$f: $!";
        local $/; my $t = <$in>; close $in; my $i = index($t, $ENV{OLD}); die "not found\n" if $i < 0;
        substr($t, $i, length $ENV{OLD}) = $ENV{NEW};
        open my $out, ">", $f or die "$f: $!"; print $out $t; close $out or die "$f: $!"' "$TREE/$file"
}

# Puts a file of the tree back as the checkout has it, with a new time so that it is rebuilt.
restore() { cp "$ROOT/$1" "$TREE/$1"; }

# Makes the tree hold exactly the checkout's files; unchanged files keep their time.
sync_tree() {
    mkdir -p "$TREE"
    local list=$DIR/files.list f
    (cd "$ROOT" && git ls-files -z --cached --others --exclude-standard) |
        while IFS= read -r -d '' f; do [ -e "$ROOT/$f" ] && printf '%s\0' "$f"; done |
        sort -z >"$list"
    while IFS= read -r -d '' f; do
        if ! cmp -s "$ROOT/$f" "$TREE/$f"; then
            mkdir -p "$(dirname "$TREE/$f")"
            cp -P "$ROOT/$f" "$TREE/$f"
        fi
    done <"$list"
    (cd "$TREE" && find . -type f -printf '%P\0' | sort -z) | comm -z -13 "$list" - |
        (cd "$TREE" && xargs -0 -r rm -f)
}

selected() {
    local i=$1 p
    [ ${#PATTERNS[@]} -eq 0 ] && return 0
    for p in "${PATTERNS[@]}"; do [[ ${NAMES[$i]} == "$p"* ]] && return 0; done
    return 1
}

build_dir() { [ "$1" = ui ] && echo "$DIR/gui" || echo "$DIR/headless"; }

# Configures (once) and builds what the labels' tests need.
build() {
    local kind=$1 dir gui targets
    dir=$(build_dir "$kind")
    if [ "$kind" = ui ]; then gui=ON targets="ui_tests translations"; else gui=OFF targets="core_tests cli_tests"; fi
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$TREE" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DPULVANE_GUI=$gui -DPULVANE_BENCH=OFF \
            >"$DIR/configure-$kind.log" 2>&1 || { tail -n 30 "$DIR/configure-$kind.log"; return 1; }
    fi
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$JOBS" --target $targets
}

# Runs the tests of the labels; prints the names of the failed ones.
run_tests() {
    local labels=$1 log=$2 label dir status=0
    for label in $labels; do
        dir=$(build_dir "$label")
        if [ "$label" = ui ]; then
            xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
                ctest --test-dir "$dir" -L "^ui\$" -j "$JOBS" --timeout 300 >>"$log" 2>&1 || status=1
        else
            ctest --test-dir "$dir" -L "^core\$" -j "$JOBS" --timeout 120 >>"$log" 2>&1 || status=1
        fi
    done
    return $status
}

failed_names() {
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|SEGFAULT\|Subprocess aborted\|Child aborted\|Exception\|Not Run\)).*/\1/p' "$1" |
        sed 's/  *#.*//' | head -n 3 | paste -sd ' ' -
}

# ---------------------------------------------------------------------------------------------
MODE=run PATTERNS=()
for a in "$@"; do
    case $a in
    --list) MODE=list ;;
    --check) MODE=check ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $a" ;;
    *) PATTERNS+=("$a") ;;
    esac
done

if [ $MODE = list ]; then
    for i in "${!NAMES[@]}"; do
        selected "$i" && printf '%-28s %-4s %s\n' "${NAMES[$i]}" "${LABELS[$i]}" "${FILES[$i]}"
    done
    exit 0
fi

command -v git >/dev/null && command -v perl >/dev/null || die "needs git and perl"
mkdir -p "$DIR/logs"
sync_tree || die "cannot copy the checkout to $TREE"

# Every selected mutation must apply before anything is built.
TARGETS=() ORDER=() bad=0
for i in "${!NAMES[@]}"; do
    selected "$i" || continue
    if [ "${OLDS[$i]}" = "${NEWS[$i]}" ]; then
        echo "${NAMES[$i]}: the mutation changes nothing" >&2; bad=1; TARGETS[$i]=""; continue
    fi
    if ! TARGETS[$i]=$(target_of "${FILES[$i]}" "${OLDS[$i]}"); then
        echo "${NAMES[$i]}: does not apply (update its text in the table)" >&2; bad=1; continue
    fi
    ORDER+=("$i")
done
[ $bad = 0 ] || die "some mutations do not apply: nothing was run"
[ ${#ORDER[@]} -gt 0 ] || die "no mutation is called so"
if [ $MODE = check ]; then
    for i in "${ORDER[@]}"; do printf '%-28s applies to %s\n' "${NAMES[$i]}" "${TARGETS[$i]}"; done
    exit 0
fi

# The headless ones first, then those that need the windows.
ORDERED=()
for i in "${ORDER[@]}"; do [[ " ${LABELS[$i]} " == *" ui "* ]] || ORDERED+=("$i"); done
for i in "${ORDER[@]}"; do [[ " ${LABELS[$i]} " == *" ui "* ]] && ORDERED+=("$i"); done

current=""
trap '[ -n "$current" ] && restore "$current"' EXIT
trap 'exit 130' INT TERM

# Without a mutation every test must pass, else nothing below means anything.
kinds="core"
for i in "${ORDERED[@]}"; do [[ " ${LABELS[$i]} " == *" ui "* ]] && kinds="core ui"; done
for kind in $kinds; do
    echo "== baseline ($kind): building and running the tests unmutated"
    log=$DIR/logs/baseline-$kind.log
    : >"$log"
    build "$kind" >>"$log" 2>&1 || { tail -n 40 "$log"; die "the unmutated tree does not build"; }
    if [ "$kind" = ui ]; then labels="ui"; else labels="core"; fi
    run_tests "$labels" "$log" || { tail -n 40 "$log"; die "tests fail without any mutation (see $log)"; }
done

caught=0 survived=() errors=() n=0 total=${#ORDERED[@]}
for i in "${ORDERED[@]}"; do
    n=$((n + 1))
    name=${NAMES[$i]} file=${TARGETS[$i]} labels=${LABELS[$i]}
    log=$DIR/logs/$name.log
    : >"$log"
    printf '[%2d/%d] %-28s %-40s ' "$n" "$total" "$name" "$file"
    current=$file
    if ! mutate "$file" "${OLDS[$i]}" "${NEWS[$i]}" >>"$log" 2>&1; then
        echo "ERROR (not applied)"; errors+=("$name"); restore "$file"; current=""; continue
    fi
    kind=core
    [[ " $labels " == *" ui "* ]] && kind=ui
    start=$SECONDS
    if ! build "$kind" >>"$log" 2>&1; then
        echo "ERROR (does not build: $log)"; errors+=("$name")
    elif run_tests "$labels" "$log"; then
        echo "SURVIVED ($((SECONDS - start)) s)"; survived+=("$name")
    else
        echo "caught by $(failed_names "$log") ($((SECONDS - start)) s)"; caught=$((caught + 1))
    fi
    restore "$file"
    current=""
done

echo
echo "mutations: $total, caught: $caught, survived: ${#survived[@]}, errors: ${#errors[@]}"
[ ${#survived[@]} -eq 0 ] || echo "survived: ${survived[*]}"
[ ${#errors[@]} -eq 0 ] || echo "errors: ${errors[*]} (logs in $DIR/logs)"
[ ${#survived[@]} -eq 0 ] && [ ${#errors[@]} -eq 0 ]
