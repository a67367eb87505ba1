#!/usr/bin/env bash
# Holds quillmark-cli against the tools a user would otherwise pick for the same
# renames, in one run on one tmpfs: the Perl rename (file-rename, fed with
# find -print0 | xargs -0), mmv, and a bare renameat2 loop (quillmark_bare). Every
# side renames the same number of files named IMG_0000001.jpg and on to PIC_...,
# each time in a fresh folder, and is timed as a whole process, start-up and
# reading the folder included, so that all sides do the same work. Times are CPU
# time (user and kernel, of the side's processes together), so that other work on
# a shared machine does not count; the wall clock is shown beside them.
# Ours journals every pass, as it always does, so that the pass can be undone: the
# journal goes to a state folder on the same tmpfs, and is checked to hold every
# rename. What the journal costs shows beside it: ours run with no place for a
# journal (nojournal), which then renames without one. Then a dry run against the
# real run, and each tool's peak memory at 1M files.
# Goals: ours at most 1.2 times the bare loop, both peers at least 1.5 times ours,
# a dry run faster than the real run, and our peak at 1M files below both peers'.
# The last line reads: vs_perl_rename=<x> vs_mmv=<y> vs_bare=<z> peak_mb_1m=<m>
#
# Settings: QM_BENCH_FILES (100000), QM_BENCH_BIG_FILES (1000000), QM_BENCH_ROUNDS
# (5 fresh folders a side), QM_SCRATCH_ROOT (a tmpfs folder; /dev/shm).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FILES=${QM_BENCH_FILES:-100000}
BIG_FILES=${QM_BENCH_BIG_FILES:-1000000}
ROUNDS=${QM_BENCH_ROUNDS:-5}
FIND=IMG_
PUT=PIC_

# The peers, and GNU time for the peak memory of a process and what it starts.
ensure_packages rename mmv time
echo "Building quillmark-cli and quillmark_bare in $QM_BENCH_BUILD (Release)..."
qm_bench_build quillmark-cli quillmark_bare
CLI=$QM_BENCH_BUILD/cli/quillmark-cli
BARE=$(qm_bench_bin quillmark_bare)

trap qm_cleanup EXIT
qm_scratch_root
echo "Scratch folders on $QM_SCRATCH_ROOT ($(stat -f -c %T "$QM_SCRATCH_ROOT")); $FILES files named ${FIND}0000001.jpg and on"
# Ours journals into a state folder of its own, not the user's.
qm_scratch_dir STATE_HOME
export XDG_STATE_HOME=$STATE_HOME
MEMORY_FILE=$(mktemp)
trap 'rm -f "$MEMORY_FILE"; qm_cleanup' EXIT
trap 'exit 130' INT TERM

# run_side side folder: runs one side over the folder; sets ELAPSED_MS (CPU time),
# WALL_MS and PEAK_MB (the largest resident size among the side's processes).
run_side() {
  local side=$1 dir=$2
  case $side in
    ours) /usr/bin/time -f "%e %U %S %M" -o "$MEMORY_FILE" "$CLI" replace "$FIND" "$PUT" "$dir" >/dev/null 2>&1 || true ;;
    dry) /usr/bin/time -f "%e %U %S %M" -o "$MEMORY_FILE" "$CLI" --dry-run replace "$FIND" "$PUT" "$dir" >/dev/null 2>&1 || true ;;
    nojournal)
      env -u HOME -u XDG_STATE_HOME /usr/bin/time -f "%e %U %S %M" -o "$MEMORY_FILE" "$CLI" replace "$FIND" "$PUT" "$dir" \
        >/dev/null 2>&1 || true ;;
    perl)
      /usr/bin/time -f "%e %U %S %M" -o "$MEMORY_FILE" bash -c \
        'cd "$1" && find . -maxdepth 1 -type f -print0 | xargs -0 file-rename "s/$2/$3/"' _ "$dir" "$FIND" "$PUT" \
        >/dev/null 2>&1 || true ;;
    mmv) /usr/bin/time -f "%e %U %S %M" -o "$MEMORY_FILE" mmv "$dir/$FIND*" "$dir/$PUT#1" >/dev/null 2>&1 || true ;;
    bare) /usr/bin/time -f "%e %U %S %M" -o "$MEMORY_FILE" "$BARE" rename "$dir" "$FIND" "$PUT" >/dev/null 2>&1 || true ;;
  esac
  local figures
  figures=$(tail -n 1 "$MEMORY_FILE")
  WALL_MS=$(awk '{ printf "%.0f\n", $1 * 1000 }' <<<"$figures")
  ELAPSED_MS=$(awk '{ printf "%.0f\n", ($2 + $3) * 1000 }' <<<"$figures")
  PEAK_MB=$(awk '{ printf "%.1f\n", $4 / 1024 }' <<<"$figures")
}

# A time means nothing unless the side did the whole work (or, for the dry run, none).
expect_renamed() {
  local side=$1 dir=$2 want=$3 renamed
  renamed=$(find "$dir" -maxdepth 1 -name "$PUT*" | wc -l)
  if [ "$renamed" -ne "$want" ]; then
    echo "error: $side left $renamed of $FILES files renamed, expected $want" >&2
    exit 1
  fi
}

# The journal of the pass just made holds a record for every file, and the dry run
# wrote none; the journals are removed so that the next pass starts as this one did.
expect_journal() {
  local side=$1 want=$2 records=0 journal
  for journal in "$XDG_STATE_HOME"/quillmark/*.journal; do
    [ -e "$journal" ] || continue
    records=$((records + $(grep -c '^r ' "$journal")))
    rm -f -- "$journal"
  done
  if [ "$records" -ne "$want" ]; then
    echo "error: $side journalled $records renames, expected $want" >&2
    exit 1
  fi
}

# time_side side count: a fresh folder of count files, the side run over it; sets
# ELAPSED_MS and PEAK_MB.
time_side() {
  local side=$1 count=$2 scratch
  qm_scratch_dir scratch
  "$BARE" make "$scratch/files" "$count" "$FIND" .jpg >/dev/null
  run_side "$side" "$scratch/files"
  if [ "$side" = dry ]; then expect_renamed "$side" "$scratch/files" 0; else expect_renamed "$side" "$scratch/files" "$count"; fi
  case $side in
    ours) expect_journal "$side" "$count" ;;
    dry | nojournal) expect_journal "$side" 0 ;;
  esac
  rm -rf -- "$scratch"
}

echo
echo "== renaming $FIND to $PUT at $FILES files: $ROUNDS rounds, a fresh folder for every run"
echo "   CPU time in ms (wall clock in brackets); ours is quillmark-cli, dry its --dry-run, perl the Perl rename"
ours=() bare=() perl=() mmv=() dry=() nojournal=()
for ((round = 1; round <= ROUNDS; round++)); do
  line="  round $round:"
  for side in bare ours nojournal dry perl mmv; do
    time_side "$side" "$FILES"
    declare -n figures=$side
    figures+=("$ELAPSED_MS")
    unset -n figures
    line+=$(printf '  %s %s (%s)' "$side" "$ELAPSED_MS" "$WALL_MS")
  done
  echo "$line"
done

echo "== peak memory at $BIG_FILES files"
time_side ours "$BIG_FILES"; peak_ours=$PEAK_MB; big_ours=$ELAPSED_MS
time_side perl "$BIG_FILES"; peak_perl=$PEAK_MB
time_side mmv "$BIG_FILES"; peak_mmv=$PEAK_MB
printf '  quillmark-cli %s MB (%s ms CPU)  Perl rename %s MB  mmv %s MB\n' "$peak_ours" "$big_ours" "$peak_perl" "$peak_mmv"

ours_ms=$(qm_median "${ours[@]}")
bare_ms=$(qm_median "${bare[@]}")
dry_ms=$(qm_median "${dry[@]}")
nojournal_ms=$(qm_median "${nojournal[@]}")
perl_ms=$(qm_median "${perl[@]}")
mmv_ms=$(qm_median "${mmv[@]}")
vs_perl=$(qm_ratio "$perl_ms" "$ours_ms")
vs_mmv=$(qm_ratio "$mmv_ms" "$ours_ms")
vs_bare=$(qm_ratio "$ours_ms" "$bare_ms")
verdict() {
  awk -v x="$1" -v op="$2" -v limit="$3" \
    'BEGIN { met = (op == "<" ? x < limit : op == ">=" ? x >= limit : x <= limit); print (met ? "goal met" : "GOAL MISSED") }'
}
peak_limit=$(awk -v a="$peak_perl" -v b="$peak_mmv" 'BEGIN { print (a < b ? a : b) }')

echo
echo "Medians at $FILES files:"
printf '  quillmark-cli %9.1f ms   bare loop %9.1f ms   ratio %s (at most 1.2: %s)\n' \
  "$ours_ms" "$bare_ms" "$vs_bare" "$(verdict "$vs_bare" "<=" 1.2)"
printf '  without its journal %9.1f ms: the journal costs %s%% of the pass\n' "$nojournal_ms" \
  "$(awk -v a="$ours_ms" -v b="$nojournal_ms" 'BEGIN { printf "%.1f", (a / b - 1) * 100 }')"
printf '  Perl rename   %9.1f ms   %s times ours (at least 1.5: %s)\n' "$perl_ms" "$vs_perl" "$(verdict "$vs_perl" ">=" 1.5)"
printf '  mmv           %9.1f ms   %s times ours (at least 1.5: %s)\n' "$mmv_ms" "$vs_mmv" "$(verdict "$vs_mmv" ">=" 1.5)"
printf '  dry run       %9.1f ms   (less than the real run: %s)\n' "$dry_ms" "$(verdict "$dry_ms" "<" "$ours_ms")"
printf 'Peak memory at %d files: quillmark-cli %s MB (below both peers, %s MB: %s)\n' \
  "$BIG_FILES" "$peak_ours" "$peak_limit" "$(verdict "$peak_ours" "<" "$peak_limit")"
echo "vs_perl_rename=$vs_perl vs_mmv=$vs_mmv vs_bare=$vs_bare peak_mb_1m=$peak_ours"
