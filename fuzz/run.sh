#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS seconds; fails on any finding.
#
#   bash fuzz/run.sh SECONDS [TARGET...]     targets: lexer transform compile extras json record
#                                            splice
#                                            (default: all)
#
# Each target starts from its seeds (fuzz/corpus/TARGET, read only; compile and extras start from
# transform's) and from what earlier runs in the same build directory found
# (BUILD_DIR/corpus/TARGET), and uses the dictionary of the pipe language (fuzz/pipe.dict), which
# must be the output of tools/gen_pipe_dict.cpp. A crash, a sanitizer report, a leak, a timeout (a
# single input running longer than TIMEOUT seconds) or an out-of-memory (more than 4 GiB in all,
# or 64 MiB in one allocation: with kMaxResultSize at 64 KiB in fuzzing builds, no input of a few
# KiB needs that much) stops the target; its reproducer is saved in BUILD_DIR/artifacts/TARGET/, its
# path printed, and the script exits non-zero after the remaining targets have run. Reproduce
# with: BUILD_DIR/fuzz/TARGET_fuzzer PATH.
#
# Environment: BUILD_DIR (default build/fuzz), JOBS (parallel build jobs, default 4), FORK
# (fuzzing processes per target, libFuzzer's -fork; default 1), TIMEOUT (seconds, default 10).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: bash fuzz/run.sh SECONDS [lexer|transform|compile|extras|json|record|splice ...]" >&2
  exit 2
fi
SECONDS_PER_TARGET=$1
shift
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then TARGETS=(lexer transform compile extras json record splice); fi

BUILD_DIR=${BUILD_DIR:-build/fuzz}
JOBS=${JOBS:-4}
FORK=${FORK:-1}
TIMEOUT=${TIMEOUT:-10}

bash build.sh setup
# Assertions stay on: a reading of a Value of another kind stops the run.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIPETTE_ASSERTIONS=ON -DPIPETTE_WERROR=ON -DPIPETTE_BUILD_FUZZERS=ON \
  -DPIPETTE_BUILD_TESTS=OFF -DPIPETTE_BUILD_BENCHMARKS=OFF -DPIPETTE_BUILD_TOOLS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target pipette_fuzzers -j "$JOBS"

if ! diff -u fuzz/pipe.dict <("$BUILD_DIR/fuzz/pipette_gen_dict"); then
  echo "fuzz/pipe.dict is stale: regenerate it with $BUILD_DIR/fuzz/pipette_gen_dict > fuzz/pipe.dict" >&2
  exit 1
fi

# The seeds of each target: compiled pipes start from the pipes Transform's seeds hold.
seeds() {
  case "$1" in
    compile | extras) echo fuzz/corpus/transform ;;
    *) echo "fuzz/corpus/$1" ;;
  esac
}

# The longest input of each target: JSON inputs may reach past the nesting limit.
max_len() {
  case "$1" in
    json | record | splice) echo 24576 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

failed=0
summary=()
for target in "${TARGETS[@]}"; do
  fuzzer="$BUILD_DIR/fuzz/${target}_fuzzer"
  corpus="$BUILD_DIR/corpus/$target"
  artifacts="$BUILD_DIR/artifacts/$target"
  log="$BUILD_DIR/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  touch "$log.start"  # reproducers newer than this are this run's
  echo "== fuzzing $target for ${SECONDS_PER_TARGET}s ($FORK process(es))"
  fork_args=()
  if [ "$FORK" -gt 1 ]; then fork_args=(-fork="$FORK"); fi
  status=0
  "$fuzzer" "${fork_args[@]}" -max_total_time="$SECONDS_PER_TARGET" -timeout="$TIMEOUT" \
    -rss_limit_mb=4096 -malloc_limit_mb=64 -max_len="$(max_len "$target")" -dict=fuzz/pipe.dict \
    -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$corpus" "$(seeds "$target")" >"$log" 2>&1 || status=$?
  if [ "$FORK" -gt 1 ]; then
    # In fork mode the last progress line of the parent holds the total.
    runs=$( (grep -Eo '^#[0-9]+: cov' "$log" || true) | tail -1 | tr -dc '0-9')
  else
    runs=$( (grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" || true) | tail -1 |
      tr -dc '0-9')
  fi
  findings=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) -newer "$log.start" 2>/dev/null || true)
  if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
    failed=1
    tail -60 "$log" >&2
    echo "FINDING in $target (exit status $status); reproducer:" >&2
    find "$artifacts" -type f -newer "$log.start" 2>/dev/null | sed 's/^/  /' >&2 || true
    summary+=("$target: FAILED after ${runs:-?} executions (log: $log)")
  else
    summary+=("$target: ${runs:-?} executions in ${SECONDS_PER_TARGET}s, no finding")
  fi
done

echo "== fuzzing summary"
printf '  %s\n' "${summary[@]}"
exit "$failed"
