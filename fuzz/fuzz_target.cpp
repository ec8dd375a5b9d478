// A libFuzzer target: ZOVA_FUZZ_TARGET names the target (e.g. decode_base64); a broken invariant aborts, so
// that libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#include "fuzz/codec_checks.h"
#include "fuzz/codec_run.h"

namespace {

// The static is initialised on the first call only, so the name is looked up once and later inputs
// reuse the result. An unknown name ends the process.
zova_fuzz::Target ThisTarget() {
  static const zova_fuzz::Target target = [] {
    std::optional<zova_fuzz::Target> named = zova_fuzz::TargetByName(ZOVA_FUZZ_TARGET);
    if (!named) {
      std::fprintf(stderr, "no fuzz target %s\n", ZOVA_FUZZ_TARGET);
      std::abort();
    }
    return *named;
  }();
  return target;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zova_fuzz::LoadPlugin();
  for (int c = 0; c < zova_fuzz::kCodecCount; ++c) {
    if (!zova_fuzz::CodecAvailable(zova_fuzz::Codec(c))) {
      std::fprintf(stderr, "note: %s gives no result yet; it is not checked\n", zova_fuzz::CodecName(zova_fuzz::Codec(c)));
    }
  }
  // Called for its side effect: a bad target name stops the run here, before the first input.
  ThisTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // Pointer and size go together, so zero bytes inside the input do not cut it short.
  const std::vector<std::string> failures =
      zova_fuzz::CheckInput(ThisTarget(), {reinterpret_cast<const char*>(data), size});
  if (failures.empty()) return 0;
  // Every failure is printed first, since the abort ends the process.
  for (const std::string& failure : failures) std::fprintf(stderr, "invariant broken: %s\n", failure.c_str());
  std::abort();
}
