#!/usr/bin/env bash
# Holds the engine's rename where the file system refuses the no-replace flag
# against a bare loop of plain rename(2) on the same mount: a whole RunPass in
# Replace mode over 10,000 files on an exFAT mount (exfat-fuse on a loop device)
# and on a bindfs mount over a tmpfs. The engine reserves each new name before
# the rename (mknod, then rename over it); the bare loop replaces blindly, which
# is the least any rename can cost there. Times are the CPU time of the timed
# loop itself, kernel time included, as in engine.sh; the wall clock is printed
# beside them, since on FUSE most of it is spent in the driver's process.
# Goal: both ratios at most 1.5.
# The last line reads: exfat_pass_ratio=<x> bindfs_pass_ratio=<y>
#
# Needs root, /dev/fuse and a free loop device. Settings: QM_BENCH_FILES (10000),
# QM_BENCH_ROUNDS (5 fresh folders for each side on each mount).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FILES=${QM_BENCH_FILES:-10000}
ROUNDS=${QM_BENCH_ROUNDS:-5}
FIND=IMG_
PUT=PIC_

if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ]; then
  echo "fallback.sh needs root and /dev/fuse to mount exFAT and bindfs" >&2
  echo "exfat_pass_ratio=n/a bindfs_pass_ratio=n/a"
  exit 0
fi

echo "Building the benchmark programs in $QM_BENCH_BUILD (Release)..."
qm_bench_build quillmark_bare quillmark_engine_bench
ensure_packages exfat-fuse exfatprogs bindfs util-linux
BARE=$(qm_bench_bin quillmark_bare)
ENGINE=$(qm_bench_bin quillmark_engine_bench)

WORK=$(mktemp -d /tmp/quillmark-fallback.XXXXXX)
MOUNTED=()
LOOP=
unmount_all() {
  local dir
  for dir in "${MOUNTED[@]}"; do umount "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null || true; done
  MOUNTED=()
  if [ -n "$LOOP" ]; then losetup -d "$LOOP" 2>/dev/null || true; fi
  LOOP=
  rm -rf -- "$WORK"
  qm_cleanup
}
trap unmount_all EXIT
trap 'exit 130' INT TERM

# The exFAT image holds every round's folders: empty files take no clusters.
truncate -s 512M "$WORK/exfat.img"
mkfs.exfat "$WORK/exfat.img" >/dev/null
LOOP=$(losetup -f --show "$WORK/exfat.img")
mkdir -p "$WORK/exfat"
mount.exfat-fuse "$LOOP" "$WORK/exfat" >/dev/null 2>&1
MOUNTED+=("$WORK/exfat")

qm_scratch_dir bindfs_source
mkdir -p "$WORK/bindfs"
bindfs "$bindfs_source" "$WORK/bindfs"
MOUNTED+=("$WORK/bindfs")

# time_mount mount: prints "<bare median> <engine median>" in ms of CPU time,
# the rounds' figures going to stderr.
time_mount() {
  local mount=$1 round line bare=() engine=() wall
  for ((round = 1; round <= ROUNDS; round++)); do
    "$BARE" make "$mount/bare-$round" "$FILES" >/dev/null
    wall=$SECONDS
    line=$("$BARE" rename-plain "$mount/bare-$round" "$FIND" "$PUT")
    qm_expect files "$FILES" "$line"
    qm_expect failed 0 "$line"
    bare+=("$(qm_field rename_ms "$line")")
    local bare_wall=$((SECONDS - wall))

    "$BARE" make "$mount/engine-$round" "$FILES" >/dev/null
    wall=$SECONDS
    line=$("$ENGINE" pass "$mount/engine-$round" "$FIND" "$PUT")
    qm_expect files "$FILES" "$line"
    qm_expect left 0 "$line"
    engine+=("$(qm_field pass_ms "$line")")
    printf '  round %d: rename(2) loop %8.1f ms CPU (%3d s wall)   RunPass %8.1f ms CPU (%3d s wall)\n' \
      "$round" "${bare[-1]}" "$bare_wall" "${engine[-1]}" "$((SECONDS - wall))" >&2
  done
  echo "$(qm_median "${bare[@]}") $(qm_median "${engine[@]}")"
}

echo "== exFAT (exfat-fuse), $FILES files named ${FIND}0000001.jpg and on, $ROUNDS rounds"
read -r exfat_bare exfat_engine < <(time_mount "$WORK/exfat")
echo "== bindfs over $(stat -f -c %T "$bindfs_source"), the same"
read -r bindfs_bare bindfs_engine < <(time_mount "$WORK/bindfs")

exfat_ratio=$(qm_ratio "$exfat_engine" "$exfat_bare")
bindfs_ratio=$(qm_ratio "$bindfs_engine" "$bindfs_bare")
echo
echo "Medians at $FILES files:"
printf '  exFAT:  rename(2) loop %9.1f ms   RunPass %9.1f ms   ratio %s (at most 1.5: %s)\n' \
  "$exfat_bare" "$exfat_engine" "$exfat_ratio" "$(qm_verdict "$exfat_ratio" "<=" 1.5)"
printf '  bindfs: rename(2) loop %9.1f ms   RunPass %9.1f ms   ratio %s (at most 1.5: %s)\n' \
  "$bindfs_bare" "$bindfs_engine" "$bindfs_ratio" "$(qm_verdict "$bindfs_ratio" "<=" 1.5)"
echo "exfat_pass_ratio=$exfat_ratio bindfs_pass_ratio=$bindfs_ratio"
