#!/usr/bin/env bash
# Holds a whole pass from the window against the engine's own pass, with the real
# main window under Xvfb: a folder chosen through the window's folder picker, Replace
# mode with IMG_ -> PIC_ typed into its boxes, and a press of the start button
# (OnBnClickedStart), journalled as every window pass is, against RunPass with a
# sink that does nothing (no journal), on folders
# of the same files on a tmpfs, in the same process, the two sides taking turns at
# going first. The web opener is a no-op. The window's time runs from the press
# until its last progress report returns: the list refresh of EndRun that follows
# is left out (the whole press, and one RefreshFileList alone, are printed too).
# Goal: a ratio of at most 1.3. Times are the CPU time of the whole process, kernel
# time included, so that other work on a shared machine does not count; the
# wall-clock ratio is printed beside it.
# The last line reads: window_pass_ratio=<x>
#
# Settings: QM_BENCH_FILES (100000), QM_BENCH_ROUNDS (5 fresh folders a side),
# QM_BENCH_LOCALE (zh_CN.UTF-8), QM_SCRATCH_ROOT (a tmpfs folder; /dev/shm).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FILES=${QM_BENCH_FILES:-100000}
ROUNDS=${QM_BENCH_ROUNDS:-5}
BENCH_LOCALE=${QM_BENCH_LOCALE:-zh_CN.UTF-8}

echo "Building the benchmark programs in $QM_BENCH_BUILD (Release, with the window)..."
qm_bench_build --gui quillmark_window_bench
ensure_packages "${QUILLMARK_TEST_PACKAGES[@]}"
ensure_locale "$BENCH_LOCALE"
WINDOW=$(qm_bench_bin quillmark_window_bench)

trap qm_cleanup EXIT
trap 'exit 130' INT TERM
qm_scratch_dir scratch
# The window journals its pass, as it always does, into a state folder of its own on
# the same tmpfs, not the user's.
qm_scratch_dir state_home
export XDG_STATE_HOME=$state_home
echo "Scratch folders on $QM_SCRATCH_ROOT ($(stat -f -c %T "$QM_SCRATCH_ROOT")); $FILES files named IMG_0000001.jpg and on"
echo
echo "== renaming IMG_ to PIC_: $ROUNDS fresh folders a side (wall clock)"
line=$(LANG=$BENCH_LOCALE LC_ALL=$BENCH_LOCALE xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$WINDOW" pass "$scratch" "$FILES" "$ROUNDS")
qm_expect files "$FILES" "$line"
qm_expect left 0 "$line"
qm_expect dialogs 0 "$line"
qm_expect opened "$ROUNDS" "$line"

pass_cpu=$(qm_field pass_cpu_ms "$line")
window_cpu=$(qm_field window_cpu_ms "$line")
ratio=$(qm_ratio "$window_cpu" "$pass_cpu")
wall_ratio=$(qm_ratio "$(qm_field window_ms "$line")" "$(qm_field pass_ms "$line")")

echo
echo "Medians at $FILES files:"
printf '  RunPass %9.1f ms   window pass up to EndRun %9.1f ms   ratio %s (at most 1.3: %s; wall clock %s)\n' \
  "$pass_cpu" "$window_cpu" "$ratio" "$(qm_verdict "$ratio" "<=" 1.3)" "$wall_ratio"
printf '  for the record (wall clock): the whole press %.1f ms, one RefreshFileList %.1f ms, %d progress reports alone %.1f ms\n' \
  "$(qm_field press_ms "$line")" "$(qm_field refresh_ms "$line")" "$FILES" "$(qm_field reports_ms "$line")"
echo "window_pass_ratio=$ratio"
