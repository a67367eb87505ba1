#!/usr/bin/env bash
# Holds the window's preview against the engine's listing, with the real main window
# and its preview window under Xvfb and the zh_CN.UTF-8 locale: in Replace mode, a
# keystroke in the find box until the preview is ready and its rows are painted, at
# 100,000 files, against ListFolder of the same folder in the same process;
# then, at 1,000,000 files, the longest the main window's event loop goes between
# two turns while the preview is computed (the keystroke's own handling included).
# The folders live on a tmpfs, their names IMG_0000001.jpg and on.
# Goals: a ratio of at most 1.5, and a stall of at most 100 ms. Times are the CPU
# time of the whole process (the preview's thread included), with the wall clock
# beside them.
# The last line reads: preview_ratio_100k=<x> max_stall_ms_1m=<y>
#
# Settings: QM_BENCH_FILES (100000), QM_BENCH_BIG_FILES (1000000), QM_BENCH_ROUNDS
# (3 processes), QM_BENCH_REPS (5 keystrokes in each), QM_BENCH_LOCALE (zh_CN.UTF-8),
# QM_SCRATCH_ROOT.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FILES=${QM_BENCH_FILES:-100000}
BIG_FILES=${QM_BENCH_BIG_FILES:-1000000}
ROUNDS=${QM_BENCH_ROUNDS:-3}
REPS=${QM_BENCH_REPS:-5}
BENCH_LOCALE=${QM_BENCH_LOCALE:-zh_CN.UTF-8}

echo "Building the benchmark programs in $QM_BENCH_BUILD (Release, with the window)..."
qm_bench_build --gui quillmark_bare quillmark_window_bench
ensure_packages "${QUILLMARK_TEST_PACKAGES[@]}"
ensure_locale "$BENCH_LOCALE"
BARE=$(qm_bench_bin quillmark_bare)
WINDOW=$(qm_bench_bin quillmark_window_bench)

trap qm_cleanup EXIT
trap 'exit 130' INT TERM
qm_scratch_dir scratch
qm_scratch_dir state_home
export XDG_STATE_HOME=$state_home
echo "Scratch folders on $QM_SCRATCH_ROOT ($(stat -f -c %T "$QM_SCRATCH_ROOT")); locale $BENCH_LOCALE"
"$BARE" make "$scratch/small" "$FILES" IMG_ .jpg >/dev/null
"$BARE" make "$scratch/large" "$BIG_FILES" IMG_ .jpg >/dev/null

echo
echo "== $ROUNDS processes, median of $REPS keystrokes each at $FILES files, one at $BIG_FILES"
lc=() pc=() lw=() pw=() st=()
for ((round = 1; round <= ROUNDS; round++)); do
  line=$(LANG=$BENCH_LOCALE LC_ALL=$BENCH_LOCALE xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$WINDOW" preview "$scratch/small" "$scratch/large" "$REPS")
  qm_expect files "$FILES" "$line"
  qm_expect large_files "$BIG_FILES" "$line"
  lc+=("$(qm_field list_cpu_ms "$line")") pc+=("$(qm_field preview_cpu_ms "$line")")
  lw+=("$(qm_field list_ms "$line")") pw+=("$(qm_field preview_ms "$line")") st+=("$(qm_field max_stall_ms "$line")")
  printf '  round %d: ListFolder %8.1f ms   keystroke to painted preview %8.1f ms   (wall clock %.1f and %.1f ms); longest stall at %d files %.1f ms\n' \
    "$round" "${lc[-1]}" "${pc[-1]}" "${lw[-1]}" "${pw[-1]}" "$BIG_FILES" "${st[-1]}"
done
list_cpu=$(qm_median "${lc[@]}") preview_cpu=$(qm_median "${pc[@]}")
ratio=$(qm_ratio "$preview_cpu" "$list_cpu")
wall_ratio=$(qm_ratio "$(qm_median "${pw[@]}")" "$(qm_median "${lw[@]}")")
stall=$(printf '%s\n' "${st[@]}" | sort -g | tail -1)

echo
echo "Medians under $BENCH_LOCALE:"
printf '  %8d files: ListFolder %8.1f ms   keystroke to painted preview %8.1f ms   ratio %s (at most 1.5: %s; wall clock %s)\n' \
  "$FILES" "$list_cpu" "$preview_cpu" "$ratio" "$(qm_verdict "$ratio" "<=" 1.5)" "$wall_ratio"
printf '  %8d files: longest stall of the event loop over all rounds %s ms (at most 100: %s)\n' \
  "$BIG_FILES" "$stall" "$(qm_verdict "$stall" "<=" 100)"
echo "preview_ratio_100k=$ratio max_stall_ms_1m=$stall"
