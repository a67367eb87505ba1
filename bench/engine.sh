#!/usr/bin/env bash
# Holds the engine against the bare system calls on a tmpfs, at 100k files:
# ListFolder (the listing for a pass) against a plain readdir loop (which sorts its names by their
# bytes, as a listing in name order must), and a whole RunPass in Replace
# mode (with a sink that does nothing, no journal) against a plain renameat2 loop over full
# paths made the same way. Then the peak memory of a 1M-file pass (listing and
# RunPass) in a process of its own.
# Goals: both ratios at most 1.2; the peak under 120 MB (MiB, as the kernel counts
# the largest resident size). Times are the CPU time of the timed loop itself,
# kernel time included, so that other work on a shared machine does not count.
# The last line reads: list_ratio=<x> pass_ratio=<y> peak_mb_1m=<z>
#
# Settings: QM_BENCH_FILES (100000), QM_BENCH_BIG_FILES (1000000),
# QM_BENCH_ROUNDS (5 fresh folders for each side of the rename figure, and 5
# processes for each side of the listing figure), QM_BENCH_LIST_REPS (9 listings
# in each of those processes), QM_SCRATCH_ROOT (a tmpfs folder; /dev/shm).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FILES=${QM_BENCH_FILES:-100000}
BIG_FILES=${QM_BENCH_BIG_FILES:-1000000}
ROUNDS=${QM_BENCH_ROUNDS:-5}
LIST_REPS=${QM_BENCH_LIST_REPS:-9}
FIND=IMG_
PUT=PIC_

echo "Building the benchmark programs in $QM_BENCH_BUILD (Release)..."
qm_bench_build quillmark_bare quillmark_engine_bench
BARE=$(qm_bench_bin quillmark_bare)
ENGINE=$(qm_bench_bin quillmark_engine_bench)

trap qm_cleanup EXIT
trap 'exit 130' INT TERM
qm_scratch_root
echo "Scratch folders on $QM_SCRATCH_ROOT ($(stat -f -c %T "$QM_SCRATCH_ROOT")); $FILES files named ${FIND}0000001.jpg and on"

# Each side's program must have done the whole work, or its time means nothing.
expect() {
  local key=$1 want=$2 line=$3 got
  got=$(qm_field "$key" "$line")
  if [ "$got" != "$want" ]; then
    echo "error: expected $key=$want in: $line" >&2
    exit 1
  fi
}

echo
echo "== listing: $ROUNDS processes a side, median of $LIST_REPS listings each"
qm_scratch_dir list_dir
"$BARE" make "$list_dir/files" "$FILES" >/dev/null
bare_list=() engine_list=()
for ((round = 1; round <= ROUNDS; round++)); do
  line=$("$BARE" readdir "$list_dir/files" "$LIST_REPS")
  expect files "$FILES" "$line"
  bare_list+=("$(qm_field readdir_ms "$line")")
  line=$("$ENGINE" list "$list_dir/files" "$LIST_REPS")
  expect files "$FILES" "$line"
  engine_list+=("$(qm_field list_ms "$line")")
  printf '  round %d: readdir loop %8.3f ms   ListFolder %8.3f ms\n' "$round" "${bare_list[-1]}" "${engine_list[-1]}"
done
rm -rf -- "$list_dir"

echo "== renaming $FIND to $PUT: a fresh folder for every run"
bare_pass=() engine_pass=()
for ((round = 1; round <= ROUNDS; round++)); do
  qm_scratch_dir pass_dir
  "$BARE" make "$pass_dir/files" "$FILES" >/dev/null
  line=$("$BARE" rename "$pass_dir/files" "$FIND" "$PUT")
  expect files "$FILES" "$line"
  expect failed 0 "$line"
  bare_pass+=("$(qm_field rename_ms "$line")")
  rm -rf -- "$pass_dir"

  qm_scratch_dir pass_dir
  "$BARE" make "$pass_dir/files" "$FILES" >/dev/null
  line=$("$ENGINE" pass "$pass_dir/files" "$FIND" "$PUT")
  expect files "$FILES" "$line"
  expect left 0 "$line"
  engine_pass+=("$(qm_field pass_ms "$line")")
  rm -rf -- "$pass_dir"
  printf '  round %d: renameat2 loop %8.1f ms   RunPass %8.1f ms\n' "$round" "${bare_pass[-1]}" "${engine_pass[-1]}"
done

echo "== peak memory of a $BIG_FILES-file pass"
qm_scratch_dir big_dir
"$BARE" make "$big_dir/files" "$BIG_FILES" >/dev/null
line=$("$ENGINE" peak "$big_dir/files" "$FIND" "$PUT")
expect files "$BIG_FILES" "$line"
expect left 0 "$line"
peak=$(qm_field peak_mb "$line")
rm -rf -- "$big_dir"

readdir_ms=$(qm_median "${bare_list[@]}")
list_ms=$(qm_median "${engine_list[@]}")
rename_ms=$(qm_median "${bare_pass[@]}")
pass_ms=$(qm_median "${engine_pass[@]}")
list_ratio=$(qm_ratio "$list_ms" "$readdir_ms")
pass_ratio=$(qm_ratio "$pass_ms" "$rename_ms")
# verdict x op limit: whether x op limit holds, op being "<=" or "<".
verdict() {
  awk -v x="$1" -v op="$2" -v limit="$3" \
    'BEGIN { met = (op == "<" ? x < limit : x <= limit); print (met ? "goal met" : "GOAL MISSED") }'
}

echo
echo "Medians at $FILES files:"
printf '  listing:  readdir loop   %9.3f ms   ListFolder      %9.3f ms   ratio %s (at most 1.2: %s)\n' \
  "$readdir_ms" "$list_ms" "$list_ratio" "$(verdict "$list_ratio" "<=" 1.2)"
printf '  renaming: renameat2 loop %9.1f ms   RunPass         %9.1f ms   ratio %s (at most 1.2: %s)\n' \
  "$rename_ms" "$pass_ms" "$pass_ratio" "$(verdict "$pass_ratio" "<=" 1.2)"
printf 'Peak memory of a %d-file pass: %s MB (under 120: %s)\n' "$BIG_FILES" "$peak" "$(verdict "$peak" "<" 120)"
echo "list_ratio=$list_ratio pass_ratio=$pass_ratio peak_mb_1m=$peak"
