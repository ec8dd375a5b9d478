#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, i386, AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/
# (override with BUILD_DIR) and runs each for SECONDS seconds (default 60), all at once, one per core. Then it
# replays every input found against the shipped (gcc) plug-in with the replay driver.
#   tools/run-fuzz.sh [SECONDS] [TARGET...]     targets: encode_base64 decode_base64 encode_quoted_printable
#                                               decode_quoted_printable encode_url decode_url all
# Each target's growing corpus is build-fuzz/fuzz-corpus/TARGET, its crash inputs build-fuzz/crashes/TARGET,
# its log build-fuzz/fuzz-logs/TARGET.log. Reproduce a crash with
#   build-fuzz/bin/fuzz_TARGET CRASHFILE        or   build-fuzz/bin/zova_fuzz_replay --target TARGET CRASHFILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(encode_base64 decode_base64 encode_quoted_printable decode_quoted_printable
                                     encode_url decode_url all)

bash "$root/tools/setup.sh"
if ! command -v clang++-14 >/dev/null || [ ! -e /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-i386.a ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  # Debian's (amd64) clang runtime package carries the i386 fuzzer and sanitizer libraries too.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev
fi
cmake -S "$root" -B "$build" -DZOVA_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target zova_fuzzers zova_fuzz_replay

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/fuzz-corpus/$target" "$build/crashes/$target" "$build/fuzz-logs"
  # The first folder gathers new inputs; the committed seeds are only read.
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target/" \
    "$build/fuzz-corpus/$target" "$root/fuzz/corpus/$target" >"$build/fuzz-logs/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then result="no crash"; else result="CRASH"; status=1; fi
  runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$target.log" | grep -o '[0-9]*$' || echo "?")
  echo "$target: $result, $runs inputs in ${seconds} s ($(ls "$build/fuzz-corpus/$target" | wc -l) in its corpus)"
  for crash in "$build/crashes/$target"/*; do
    [ -e "$crash" ] || continue
    echo "  crash input: $crash ($(od -An -tx1 -v "$crash" | tr -d ' \n' | head -c 400))"
  done
done

# The same checks on everything the fuzzers kept, against the plug-in as shipped.
echo "Replaying the corpora against the shipped plug-in:"
replay_args=()
for target in "${targets[@]}"; do replay_args+=(--target "$target"); done
"$build/bin/zova_fuzz_replay" --corpus "$build/fuzz-corpus" "${replay_args[@]}" | tail -n $(( ${#targets[@]} + 1 )) || status=1
exit $status
