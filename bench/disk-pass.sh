#!/usr/bin/env bash
# Holds quillmark-cli against the bare renameat2 loop (quillmark_bare) on a disk
# file system: an ext4 loop image in a sparse file on the machine's disk, with the
# journal's state folder on it too, so that every sync of the journal and of the
# folder goes to the disk. Both sides rename the same number of files named
# IMG_0000001.jpg and on to PIC_..., each time in a fresh folder whose files were
# put on the disk first, and are timed as whole processes. The figure that counts is
# the wall clock: a sync is time spent waiting for the disk, which CPU time leaves
# out; the CPU time is shown beside it. Then one pass of 1M files, its syncs counted
# (strace): a pass of a million files is to sync a few dozen times, not thousands.
# Goal: ours, with its synced journal, at most 1.3 times the bare loop.
# The last line reads: vs_bare_disk=<x> syncs_1m=<n> pass_1m_ms=<wall clock>
#
# Needs root (a loop mount); says so and ends otherwise.
# Settings: QM_BENCH_FILES (100000), QM_BENCH_BIG_FILES (1000000), QM_BENCH_ROUNDS
# (5 fresh folders a side), QM_BENCH_IMAGES (/var/tmp: where the image goes).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FILES=${QM_BENCH_FILES:-100000}
BIG_FILES=${QM_BENCH_BIG_FILES:-1000000}
ROUNDS=${QM_BENCH_ROUNDS:-5}
IMAGES=${QM_BENCH_IMAGES:-/var/tmp}
FIND=IMG_
PUT=PIC_

if [ "$(id -u)" -ne 0 ]; then
  echo "disk-pass: not run: mounting the ext4 image needs root"
  exit 0
fi
ensure_packages e2fsprogs strace time util-linux
echo "Building quillmark-cli and quillmark_bare in $QM_BENCH_BUILD (Release)..."
qm_bench_build quillmark-cli quillmark_bare
CLI=$QM_BENCH_BUILD/cli/quillmark-cli
BARE=$(qm_bench_bin quillmark_bare)

WORK=$(mktemp -d "$IMAGES/quillmark-disk-bench.XXXXXX")
MOUNT=$WORK/mount
LOOP=
cleanup() {
  if mountpoint -q "$MOUNT" 2>/dev/null; then umount "$MOUNT" || umount -l "$MOUNT" || true; fi
  [ -z "$LOOP" ] || losetup -d "$LOOP" || true
  rm -rf -- "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Room for the big pass's files, and as many inodes.
truncate -s 8G "$WORK/ext4.img"
mkfs.ext4 -q -F -N $((BIG_FILES + BIG_FILES / 4 + 10000)) -E lazy_itable_init=0,lazy_journal_init=0 "$WORK/ext4.img"
LOOP=$(losetup -f --show "$WORK/ext4.img")
mkdir -p "$MOUNT"
mount "$LOOP" "$MOUNT"
export XDG_STATE_HOME=$MOUNT/state
echo "An ext4 image on $LOOP, in $(df --output=source "$IMAGES" | tail -1) ($(stat -f -c %T "$IMAGES")); $FILES files a pass"

FIGURES=$WORK/figures
# run_side side folder: runs one side; sets WALL_MS and CPU_MS.
run_side() {
  local side=$1 dir=$2
  case $side in
    ours) /usr/bin/time -f "%e %U %S" -o "$FIGURES" "$CLI" -q replace "$FIND" "$PUT" "$dir" >/dev/null 2>&1 || true ;;
    bare) /usr/bin/time -f "%e %U %S" -o "$FIGURES" "$BARE" rename "$dir" "$FIND" "$PUT" >/dev/null 2>&1 || true ;;
  esac
  WALL_MS=$(awk '{ printf "%.0f\n", $1 * 1000 }' "$FIGURES")
  CPU_MS=$(awk '{ printf "%.0f\n", ($2 + $3) * 1000 }' "$FIGURES")
}

# fresh_folder count: a new folder of count files, on the disk before the timing
# starts, so that neither side pays for the making of its files.
fresh_folder() {
  rm -rf "$MOUNT/files"
  rm -rf "$XDG_STATE_HOME"
  "$BARE" make "$MOUNT/files" "$1" "$FIND" .jpg >/dev/null
  sync -f "$MOUNT"
}

expect_renamed() {
  local side=$1 want=$2 renamed
  renamed=$(ls -f "$MOUNT/files" | grep -c "^$PUT" || true)
  if [ "$renamed" -ne "$want" ]; then
    echo "error: $side left $renamed files renamed, expected $want" >&2
    exit 1
  fi
}

echo
echo "== renaming $FIND to $PUT at $FILES files on ext4: $ROUNDS rounds, a fresh folder for every run"
echo "   wall clock in ms (CPU time in brackets)"
ours=() bare=()
for ((round = 1; round <= ROUNDS; round++)); do
  line="  round $round:"
  for side in bare ours; do
    fresh_folder "$FILES"
    run_side "$side" "$MOUNT/files"
    expect_renamed "$side" "$FILES"
    declare -n figures=$side
    figures+=("$WALL_MS")
    unset -n figures
    line+=$(printf '  %s %s (%s)' "$side" "$WALL_MS" "$CPU_MS")
  done
  echo "$line"
done

echo "== one pass of $BIG_FILES files, its syncs counted"
fresh_folder "$BIG_FILES"
TRACE=$WORK/syncs
start=$(date +%s%N)
strace -f -qq --seccomp-bpf -e trace=fsync,fdatasync,syncfs,sync,sync_file_range -o "$TRACE" \
  "$CLI" -q replace "$FIND" "$PUT" "$MOUNT/files" >/dev/null 2>&1 || true
big_ms=$(( ($(date +%s%N) - start) / 1000000 ))
expect_renamed ours "$BIG_FILES"
syncs=$(grep -c -E '(fsync|fdatasync|syncfs|sync|sync_file_range)\(' "$TRACE" || true)
echo "  $big_ms ms (wall clock, under strace); syncs: $(grep -o -E '^[0-9]+ +[a-z_]+' "$TRACE" | awk '{ print $2 }' | sort | uniq -c | awk '{ printf "%s%s %s", sep, $1, $2; sep = ", " }')"

ours_ms=$(qm_median "${ours[@]}")
bare_ms=$(qm_median "${bare[@]}")
vs_bare=$(qm_ratio "$ours_ms" "$bare_ms")
echo
echo "Medians at $FILES files on ext4:"
printf '  quillmark-cli %9.1f ms   bare loop %9.1f ms   ratio %s (at most 1.3: %s)\n' \
  "$ours_ms" "$bare_ms" "$vs_bare" "$(qm_verdict "$vs_bare" "<=" 1.3)"
printf 'Syncs of a pass of %d files: %d\n' "$BIG_FILES" "$syncs"
echo "vs_bare_disk=$vs_bare syncs_1m=$syncs pass_1m_ms=$big_ms"
