#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, i386, AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/
# (override with BUILD_DIR) and runs each for SECONDS seconds (default 60), JOBS of them at a time (default: one per
# core), each from its committed seeds and what earlier runs kept. Then it replays every input kept against the
# shipped (gcc) plug-in with the replay driver.
#   tools/run-fuzz.sh [SECONDS] [TARGET...]     targets: encode_base64 decode_base64 encode_quoted_printable
#                                               decode_quoted_printable encode_url decode_url all bindings
#                                               differential (every copy of the plug-in against the portable one)
# The codec targets take inputs of any length up to 70,000 bytes from the start (-len_control=0), past 64 KiB,
# where the kernels' bulk paths run for long. Each target's growing corpus is build-fuzz/fuzz-corpus/TARGET, its
# crash inputs build-fuzz/crashes/TARGET, its log build-fuzz/fuzz-logs/TARGET.log. Reproduce a crash with
#   build-fuzz/bin/fuzz_TARGET CRASHFILE        or   build-fuzz/bin/zova_fuzz_replay --target TARGET CRASHFILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(encode_base64 decode_base64 encode_quoted_printable decode_quoted_printable
                                     encode_url decode_url all bindings differential)
jobs="${JOBS:-$(nproc)}"

bash "$root/tools/setup.sh"
bash "$root/tools/setup-clang.sh"
cmake -S "$root" -B "$build" -DZOVA_BUILD_FUZZERS=ON \
  ${ZOVA_WARNINGS_AS_ERRORS:+"-DZOVA_WARNINGS_AS_ERRORS=$ZOVA_WARNINGS_AS_ERRORS"} >/dev/null
cmake --build "$build" -j "$jobs" --target zova_fuzzers zova_fuzz_replay

options_for() {
  case "$1" in
    # The plug-in's only allocations are the definition copies it keeps for good, by design; each program leaks
    # them with the plug-in it unloads, and a leak check after every such program would take most of the time.
    bindings) echo "-max_len=4096 -detect_leaks=0" ;;
    *) echo "-max_len=70000 -len_control=0" ;;
  esac
}
# The same for the leak check at the end of the run: for the binding target, none.
asan_options_for() {
  case "$1" in
    bindings) echo "detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" ;;
    *) echo "${ASAN_OPTIONS:-}" ;;
  esac
}

# Allocations kept for good on purpose (the plug-in's definition copies) are no leaks.
export LSAN_OPTIONS="suppressions=$root/tools/leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

run_one() {
  local target="$1"
  mkdir -p "$build/fuzz-corpus/$target" "$build/crashes/$target" "$build/fuzz-logs"
  # The first folder gathers new inputs; the committed seeds are only read.
  # shellcheck disable=SC2046
  ASAN_OPTIONS="$(asan_options_for "$target")" \
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 $(options_for "$target") \
    -artifact_prefix="$build/crashes/$target/" \
    "$build/fuzz-corpus/$target" "$root/fuzz/corpus/$target" >"$build/fuzz-logs/$target.log" 2>&1
}

status=0
report() {
  local target="$1" result="$2" runs
  runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$target.log" | grep -o '[0-9]*$' || echo "?")
  echo "$target: $result, $runs inputs in ${seconds} s ($(ls "$build/fuzz-corpus/$target" | wc -l) in its corpus)"
  for crash in "$build/crashes/$target"/*; do
    [ -e "$crash" ] || continue
    echo "  crash input: $crash ($(od -An -tx1 -v "$crash" | tr -d ' \n' | head -c 400))"
  done
}

# JOBS targets at a time; each batch's results as it ends.
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  pids=()
  for target in "${batch[@]}"; do
    run_one "$target" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    if wait "${pids[$i]}"; then report "${batch[$i]}" "no crash"; else report "${batch[$i]}" "CRASH"; status=1; fi
  done
done

# The same checks on everything the fuzzers kept, against the plug-in as shipped.
echo "Replaying the corpora against the shipped plug-in:"
replay_args=()
for target in "${targets[@]}"; do replay_args+=(--target "$target"); done
"$build/bin/zova_fuzz_replay" --corpus "$build/fuzz-corpus" "${replay_args[@]}" | tail -n $(( ${#targets[@]} + 1 )) || status=1
exit $status
