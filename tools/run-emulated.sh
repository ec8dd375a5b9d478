#!/usr/bin/env bash
# Runs the shipped plug-in's codec suite and the copy-level test under qemu-i386 on emulated processors that
# this machine is not: each from no SSE2 up to AVX2, and models with one feature taken away. An instruction the
# emulated processor lacks ends the run with SIGILL; the copy-level test also checks that the processor check
# found the level the model is listed with below. JOBS runs at a time (default: one per core). Needs a built
# build/ (BUILD_DIR names another); installs Debian's qemu-user when missing.
#   tools/run-emulated.sh [MODEL...]     default: every model of the table below
# qemu 7.2 emulates no AVX-512 (its Icelake-Server model drops it): those kernels run only where the machine
# has them. Nor does it fault a BMI2 instruction whose bit it hides; the processor table test covers BMI2.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${JOBS:-$(nproc)}"
bash "$root/tools/setup.sh" qemu-user

# model and the level (codecs/common/instruction_sets.h) its processor check must find.
declare -A levels=(
  [pentium3]=0               # SSE, no SSE2: the portable walks
  [Opteron_G3]=1             # SSE3 and POPCNT without SSSE3
  [Conroe,-ssse3]=1          # the same without SSE4 or POPCNT
  [Conroe]=2                 # SSSE3
  [Nehalem]=2                # SSE4.2 and POPCNT, no AVX
  [Haswell]=3                # AVX2, BMI1, BMI2
  [max]=3                    # everything qemu has
  [Haswell,-avx2]=2
  [Haswell,-avx]=2
  [Haswell,-bmi1]=2
  [Haswell,-bmi2]=2
  [Haswell,-popcnt]=2
  [Haswell,-xsave]=2         # no xgetbv: no word of saved YMM state
)
models=("$@")
if [ ${#models[@]} -eq 0 ]; then
  models=(pentium3 Opteron_G3 "Conroe,-ssse3" Conroe Nehalem Haswell max "Haswell,-avx2" "Haswell,-avx"
          "Haswell,-bmi1" "Haswell,-bmi2" "Haswell,-popcnt" "Haswell,-xsave")
fi
logs="$build/emulated-logs"
mkdir -p "$logs"

# One model: the codec suite on the shipped copy, then the copy-level test told the level to expect. qemu's
# warnings about host-only features it cannot emulate (syscall, lm, pcid, ...) are left out of the log.
run_one() {
  local model="$1" log="$logs/$1.log" start=$SECONDS status=0
  {
    qemu-i386 -cpu "$model" "$build/bin/codec_tests" --gtest_brief=1 &&
      ZOVA_TEST_EXPECTED_LEVEL="${levels[$model]}" qemu-i386 -cpu "$model" "$build/bin/copy_level_tests" --gtest_brief=1
  } >"$log.all" 2>&1 || status=$?
  grep -v "TCG doesn't support requested feature" "$log.all" >"$log" || true
  rm -f "$log.all"
  # One write for the whole report, so that the reports of models run at once do not interleave.
  if [ "$status" -eq 0 ]; then
    echo "$model: passed in $((SECONDS - start)) s ($(grep -m1 -o 'lacks .*: ' "$log" | sed 's/: $//' || echo 'lacks nothing'))"
  else
    printf '%s\n' "$model: FAILED (status $status), see $log:" \
      "$(grep -E 'FAILED|Failure|Expected|Which is|signal' "$log" | head -n 20)"
  fi
  return "$status"
}

status=0
for ((first = 0; first < ${#models[@]}; first += jobs)); do
  pids=()
  batch=("${models[@]:first:jobs}")
  for model in "${batch[@]}"; do
    [ -n "${levels[$model]+set}" ] || { echo "$model: no level listed for it" >&2; exit 2; }
    run_one "$model" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
done
exit $status
