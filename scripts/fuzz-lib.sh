# Shared by scripts/test-fuzz and scripts/fuzz: the fuzz targets of fuzz/, built with
# clang's libFuzzer under the address and undefined-behaviour sanitizers in build-fuzz/.

# clang 14 and its runtime libraries (libFuzzer, the sanitizers), and what the
# command-line program's build needs (msgfmt).
QUILLMARK_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev cmake make gettext)
QUILLMARK_FUZZ_TARGETS=(journal undo message_catalog command_line rename_rules names)
QUILLMARK_FUZZ_BUILD=build-fuzz

build_fuzz_targets() {
  ensure_packages "${QUILLMARK_FUZZ_PACKAGES[@]}"
  echo "== fuzz targets: building in $QUILLMARK_FUZZ_BUILD"
  cmake -S . -B "$QUILLMARK_FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQUILLMARK_FUZZ=ON -DQUILLMARK_GUI=OFF -DQUILLMARK_TESTS=OFF -DQUILLMARK_BENCH=OFF >/dev/null
  local target targets=()
  for target in "${QUILLMARK_FUZZ_TARGETS[@]}"; do targets+=(--target "${target}_fuzzer"); done
  cmake --build "$QUILLMARK_FUZZ_BUILD" -j"$JOBS" "${targets[@]}"
}

# The options of a target's runs: its dictionary, where it has one, and where its
# findings go (libFuzzer saves the input of a crash as crash-<hash>).
fuzz_options() {
  local target=$1 dict=
  case $target in
    journal|undo) dict=fuzz/dict/journal.dict ;;
    command_line|message_catalog) dict=fuzz/dict/$target.dict ;;
  esac
  mkdir -p "$QUILLMARK_FUZZ_BUILD/findings/$target"
  printf '%s\n' -timeout=10 -artifact_prefix="$QUILLMARK_FUZZ_BUILD/findings/$target/"
  [ -z "$dict" ] || printf '%s\n' -dict="$dict"
  # A name is at most 255 bytes (or UTF-16 units) on every file system here: longer
  # inputs only slow the names target down, which checks each character.
  [ "$target" != names ] || printf '%s\n' -max_len=520
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
