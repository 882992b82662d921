#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang in build-fuzz and runs each in turn for a bounded
# time under AddressSanitizer and UndefinedBehaviorSanitizer:
#   scripts/fuzz.sh [seconds per target, default 60] [target…]
# Each target starts from its corpus (fuzz/corpus/<target>/, only read: what a run adds goes to a
# scratch folder and is thrown away) with its dictionary (fuzz/dict/<target>.dict). Prints each
# target's executions per second. Fails when a target crashes, trips a sanitizer or one of its own
# checks, leaks, takes longer than 10 s over one input, or needs more than 2 GiB; the input that
# did it is kept in build-fuzz/findings/<target>/ with the target's log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(serve-request key-combo scene control-line host-frames)

# Optimized as the programs are; line tables are all the sanitizers' reports need, and build faster
# than full debugging information.
CC=clang CXX=clang++ bash scripts/configure.sh build-fuzz -DORVEL_FUZZ=ON -DORVEL_WERROR=ON \
  -DORVEL_LINUX_DESKTOP=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
cmake --build build-fuzz -j"$(nproc)" --target fuzzers

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan-suppressions.txt
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=()
summary=()
for target in "${targets[@]}"; do
  findings=build-fuzz/findings/$target
  rm -rf "$findings"
  mkdir -p "$findings" "$scratch/$target"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$findings/")
  [ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")
  echo "fuzz-$target: $seconds s" >&2
  status=0
  # The first folder takes what the run finds; the corpus in the repository is only read.
  "build-fuzz/bin/fuzz-$target" "${options[@]}" "$scratch/$target" "fuzz/corpus/$target" \
    >"$findings/log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$findings/log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    summary+=("$(printf '%-14s FAILED (status %s): see %s' "$target" "$status" "$findings/")")
    tail -n 60 "$findings/log" >&2
  else
    rm -f "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*
    summary+=("$(printf '%-14s %8s exec/s  (%s runs)' "$target" "${rate:-?}" "${runs:-?}")")
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
