# Shared by the benchmark scripts: builds the benchmark programs in Release mode,
# makes scratch folders on a tmpfs, and does the arithmetic of the figures.
# Source it from bash: . "$(dirname "$0")/lib.sh"

QM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QM_BENCH_BUILD=${QM_BENCH_BUILD:-$QM_ROOT/build-bench}
JOBS=${JOBS:-2}
. "$QM_ROOT/scripts/lib.sh"

# qm_bench_build [--gui] target...: configures the Release build in $QM_BENCH_BUILD
# (without the window unless --gui is given or the build already has it) and builds
# the targets. A later call without --gui keeps a window build as it is.
qm_bench_build() {
  local gui=()
  if [ "${1:-}" = "--gui" ]; then
    gui=(-DQUILLMARK_GUI=ON)
    shift
    ensure_packages "${QUILLMARK_BUILD_PACKAGES[@]}"
  else
    grep -qs '^QUILLMARK_GUI:BOOL=ON' "$QM_BENCH_BUILD/CMakeCache.txt" || gui=(-DQUILLMARK_GUI=OFF)
    ensure_packages g++ make cmake libgtest-dev
  fi
  cmake -S "$QM_ROOT" -B "$QM_BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DQUILLMARK_BENCH=ON "${gui[@]}" >/dev/null
  local targets=() t
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$QM_BENCH_BUILD" -j"$JOBS" "${targets[@]}" >/dev/null
}

# qm_bench_bin name: the path of a built benchmark program.
qm_bench_bin() {
  echo "$QM_BENCH_BUILD/bench/$1"
}

# qm_scratch_root: sets QM_SCRATCH_ROOT to a folder on a tmpfs for scratch data:
# /dev/shm, else a tmpfs mounted for the run (as root), else /tmp with a warning,
# since timings on a disk file system measure the disk and its journal too.
# Call it directly, not in $(...), so that what it sets stays set.
QM_MOUNTED_TMPFS=
qm_scratch_root() {
  [ -n "${QM_SCRATCH_ROOT:-}" ] && return 0
  if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
    QM_SCRATCH_ROOT=/dev/shm
    return 0
  fi
  local mountpoint
  mountpoint=$(mktemp -d /tmp/quillmark-tmpfs.XXXXXX)
  if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=4g,mode=0700 quillmark-bench "$mountpoint" 2>/dev/null; then
    QM_SCRATCH_ROOT=$mountpoint
    QM_MOUNTED_TMPFS=$mountpoint
  else
    rmdir "$mountpoint"
    echo "warning: no tmpfs found or mountable; using /tmp, so the figures include the disk" >&2
    QM_SCRATCH_ROOT=/tmp
  fi
}

# qm_scratch_dir var: makes a fresh, empty folder under QM_SCRATCH_ROOT and puts its
# path in var. qm_cleanup (the caller's EXIT trap) removes these folders and any
# tmpfs that qm_scratch_root mounted.
QM_SCRATCH_DIRS=()
qm_scratch_dir() {
  qm_scratch_root
  local dir
  dir=$(mktemp -d "$QM_SCRATCH_ROOT/quillmark-bench.XXXXXX")
  QM_SCRATCH_DIRS+=("$dir")
  printf -v "$1" '%s' "$dir"
}

qm_cleanup() {
  local dir
  for dir in "${QM_SCRATCH_DIRS[@]}"; do
    rm -rf -- "$dir"
  done
  QM_SCRATCH_DIRS=()
  if [ -n "$QM_MOUNTED_TMPFS" ]; then
    umount "$QM_MOUNTED_TMPFS" && rmdir "$QM_MOUNTED_TMPFS"
    QM_MOUNTED_TMPFS=
  fi
}

# qm_field key line: the value of key=value in a line of figures.
qm_field() {
  local key=$1 line=$2 word
  for word in $line; do
    if [ "${word%%=*}" = "$key" ]; then
      echo "${word#*=}"
      return 0
    fi
  done
  echo "missing $key in: $line" >&2
  return 1
}

# qm_median number...: the median of the numbers.
qm_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# qm_ratio a b: a / b with two decimals.
qm_ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f\n", a / b; else print "inf" }'
}

# qm_verdict x op limit: "goal met" when x op limit holds (op being "<=" or "<"),
# else "GOAL MISSED".
qm_verdict() {
  awk -v x="$1" -v op="$2" -v limit="$3" \
    'BEGIN { met = (op == "<" ? x < limit : x <= limit); print (met ? "goal met" : "GOAL MISSED") }'
}

# qm_expect key want line: stops the script unless key=want in the line of figures,
# since a side that did not do the whole work has a time that means nothing.
qm_expect() {
  local key=$1 want=$2 line=$3 got
  got=$(qm_field "$key" "$line") || exit 1
  if [ "$got" != "$want" ]; then
    echo "error: expected $key=$want in: $line" >&2
    exit 1
  fi
}
