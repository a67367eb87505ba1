#!/usr/bin/env bash
# Holds the window's file list against the engine's listing, with the real main
# window under Xvfb and the zh_CN.UTF-8 locale (whose collation is far costlier
# than the C locale's plain compare): RefreshFileList of a folder, until the list
# is painted, against ListFolder of the same folder in the same process.
# The folders live on a tmpfs; half their names are Latin (IMG_0000001.jpg),
# half Chinese (照片_0000001.jpg). First at 100k files, then at 1M; then the peak
# resident size of a process that only chooses the 1M folder in the window and
# refreshes its list once (quillmark_window_bench peak), the most of QM_BENCH_ROUNDS
# such processes.
# Goals: both ratios at most 3, the peak at most 150 MiB. Times are the CPU time of
# the whole process (both threads of the sort, kernel time included), so that other
# work on a shared machine does not count; the wall-clock figures, which include the
# wait for the display, are printed beside them.
# The last line reads: refresh_ratio_100k=<x> refresh_ratio_1m=<y> window_peak_mb_1m=<z>
#
# Settings: QM_BENCH_FILES (100000), QM_BENCH_BIG_FILES (1000000), QM_BENCH_ROUNDS
# (3 processes at each size), QM_BENCH_REPS (5 refreshes in each process at 100k),
# QM_BENCH_BIG_REPS (3 at 1M), QM_BENCH_LOCALE (zh_CN.UTF-8), QM_SCRATCH_ROOT.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FILES=${QM_BENCH_FILES:-100000}
BIG_FILES=${QM_BENCH_BIG_FILES:-1000000}
ROUNDS=${QM_BENCH_ROUNDS:-3}
REPS=${QM_BENCH_REPS:-5}
BIG_REPS=${QM_BENCH_BIG_REPS:-3}
BENCH_LOCALE=${QM_BENCH_LOCALE:-zh_CN.UTF-8}

echo "Building the benchmark programs in $QM_BENCH_BUILD (Release, with the window)..."
qm_bench_build --gui quillmark_bare quillmark_window_bench
ensure_packages "${QUILLMARK_TEST_PACKAGES[@]}"
ensure_locale "$BENCH_LOCALE"
BARE=$(qm_bench_bin quillmark_bare)
WINDOW=$(qm_bench_bin quillmark_window_bench)

trap qm_cleanup EXIT
trap 'exit 130' INT TERM
qm_scratch_root
echo "Scratch folders on $QM_SCRATCH_ROOT ($(stat -f -c %T "$QM_SCRATCH_ROOT")); locale $BENCH_LOCALE"

# measure files reps [peak]: ROUNDS processes on a folder of that many files; sets
# list_cpu, refresh_cpu, list_wall, refresh_wall to the medians over the processes.
# With peak, then ROUNDS processes of quillmark_window_bench peak on the same folder,
# and peak_mb the most of them.
measure() {
  local files=$1 reps=$2 want_peak=${3:-} scratch line round
  local lc=() rc=() lw=() rw=()
  qm_scratch_dir scratch
  "$BARE" make "$scratch/files" $((files / 2)) IMG_ .jpg >/dev/null
  "$BARE" make "$scratch/files" $((files - files / 2)) 照片_ .jpg >/dev/null
  echo
  echo "== $files files: $ROUNDS processes, median of $reps refreshes each"
  for ((round = 1; round <= ROUNDS; round++)); do
    line=$(LANG=$BENCH_LOCALE LC_ALL=$BENCH_LOCALE xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$WINDOW" refresh "$scratch/files" "$reps")
    qm_expect files "$files" "$line"
    qm_expect rows "$files" "$line"
    qm_expect collate "$BENCH_LOCALE" "$line"
    lc+=("$(qm_field list_cpu_ms "$line")") rc+=("$(qm_field refresh_cpu_ms "$line")")
    lw+=("$(qm_field list_ms "$line")") rw+=("$(qm_field refresh_ms "$line")")
    printf '  round %d: ListFolder %8.1f ms   RefreshFileList until painted %8.1f ms   (wall clock %.1f and %.1f ms)\n' \
      "$round" "${lc[-1]}" "${rc[-1]}" "${lw[-1]}" "${rw[-1]}"
  done
  if [ -n "$want_peak" ]; then
    local peaks=()
    for ((round = 1; round <= ROUNDS; round++)); do
      line=$(LANG=$BENCH_LOCALE LC_ALL=$BENCH_LOCALE xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$WINDOW" peak "$scratch/files")
      qm_expect rows "$files" "$line"
      qm_expect collate "$BENCH_LOCALE" "$line"
      peaks+=("$(qm_field peak_mb "$line")")
      printf '  round %d: the window choosing the folder and refreshing its list once: peak resident size %.1f MiB\n' \
        "$round" "${peaks[-1]}"
    done
    peak_mb=$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)
  fi
  rm -rf -- "$scratch"
  list_cpu=$(qm_median "${lc[@]}") refresh_cpu=$(qm_median "${rc[@]}")
  list_wall=$(qm_median "${lw[@]}") refresh_wall=$(qm_median "${rw[@]}")
}

measure "$FILES" "$REPS"
small=("$list_cpu" "$refresh_cpu" "$(qm_ratio "$refresh_cpu" "$list_cpu")" "$(qm_ratio "$refresh_wall" "$list_wall")")
measure "$BIG_FILES" "$BIG_REPS" peak
big=("$list_cpu" "$refresh_cpu" "$(qm_ratio "$refresh_cpu" "$list_cpu")" "$(qm_ratio "$refresh_wall" "$list_wall")")

echo
echo "Medians under $BENCH_LOCALE:"
printf '  %8d files: ListFolder %8.1f ms   RefreshFileList %8.1f ms   ratio %s (at most 3: %s; wall clock %s)\n' \
  "$FILES" "${small[0]}" "${small[1]}" "${small[2]}" "$(qm_verdict "${small[2]}" "<=" 3)" "${small[3]}"
printf '  %8d files: ListFolder %8.1f ms   RefreshFileList %8.1f ms   ratio %s (at most 3: %s; wall clock %s)\n' \
  "$BIG_FILES" "${big[0]}" "${big[1]}" "${big[2]}" "$(qm_verdict "${big[2]}" "<=" 3)" "${big[3]}"
printf '  %8d files: the window'"'"'s peak resident size %s MiB (at most 150: %s)\n' \
  "$BIG_FILES" "$peak_mb" "$(qm_verdict "$peak_mb" "<=" 150)"
echo "refresh_ratio_100k=${small[2]} refresh_ratio_1m=${big[2]} window_peak_mb_1m=$peak_mb"
