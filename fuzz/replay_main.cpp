// Replays the fuzz targets' checks without libFuzzer: over the committed seed corpus and seeded random inputs,
// or over given files (a crash input from a fuzzing run, to reproduce it). Exits 1 when any invariant broke.
//
//   zova_fuzz_replay [--corpus DIR] [--random N] [--seed S] [--target NAME] [FILE...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/codec_checks.h"
#include "fuzz/codec_run.h"
#include "fuzz/random_inputs.h"

namespace {

using zova_fuzz::Target;

// Enough failures to see a pattern; the rest are only counted.
constexpr int kFailuresShown = 20;

// Counts inputs, not broken invariants: an input that breaks three adds one to failed.
struct Tally {
  int passed = 0;
  int failed = 0;
};

// The loop variable is unsigned so that bytes from 0x80 up give indexes 0 to 15; 0xE9 becomes
// "e9".
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Binary mode keeps CR LF pairs as stored where the platform would translate them; the codecs
// treat those bytes specially.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Check(Target target, const std::string& input, const std::string& origin, Tally& tally) {
  const std::vector<std::string> failures = zova_fuzz::CheckInput(target, input);
  if (failures.empty()) {
    ++tally.passed;
    return;
  }
  // The count rises whether or not the failure is printed. One tally serves the whole run, so the
  // limit is shared by the targets, not given to each.
  if (++tally.failed <= kFailuresShown) {
    std::printf("FAIL %s, %s, input (%zu bytes, hex) %s\n", zova_fuzz::TargetName(target), origin.c_str(),
                input.size(), Hex(input).c_str());
    for (const std::string& failure : failures) std::printf("    %s\n", failure.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path corpus;
  long randomCount = 0;
  unsigned seed = 1;
  std::vector<Target> targets;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last, without its value, matches no branch that needs one and ends in the
    // usage message.
    const bool hasValue = i + 1 < argc;
    if (arg == "--corpus" && hasValue) {
      corpus = argv[++i];
    } else if (arg == "--random" && hasValue) {
      randomCount = std::atol(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--target" && hasValue) {
      // The index moves on to the name here, so the error message below prints argv[i].
      std::optional<Target> target = zova_fuzz::TargetByName(argv[++i]);
      if (!target) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[i]);
        return 2;
      }
      targets.push_back(*target);
    } else if (!arg.empty() && arg[0] != '-') {
      files.push_back(arg);
    } else {
      std::fprintf(stderr, "usage: %s [--corpus DIR] [--random N] [--seed S] [--target NAME] [FILE...]\n", argv[0]);
      return 2;
    }
  }
  // With no target named, all are run; this relies on the enum values running from 0 without gaps.
  if (targets.empty()) {
    for (int t = 0; t < zova_fuzz::kTargetCount; ++t) targets.push_back(Target(t));
  }

  for (int c = 0; c < zova_fuzz::kCodecCount; ++c) {
    if (!zova_fuzz::CodecAvailable(zova_fuzz::Codec(c))) {
      std::printf("note: %s gives no result yet; it is not checked\n", zova_fuzz::CodecName(zova_fuzz::Codec(c)));
    }
  }

  Tally tally;
  for (Target target : targets) {
    // A copy of the running totals, subtracted below to get this target's share.
    const Tally before = tally;
    // Given files are checked under each selected target, so a crash input needs --target to run
    // under its own alone.
    for (const std::string& file : files) Check(target, ReadFile(file), file, tally);
    const std::filesystem::path folder = corpus / zova_fuzz::TargetName(target);
    // With no corpus given, the folder is just the target's name, relative to the working
    // directory; the empty test keeps such a folder from being read.
    if (!corpus.empty() && std::filesystem::is_directory(folder)) {
      std::vector<std::filesystem::path> seeds;
      for (const auto& entry : std::filesystem::directory_iterator(folder)) seeds.push_back(entry.path());
      // Directory order is unspecified; sorting makes runs report in the same order.
      std::sort(seeds.begin(), seeds.end());
      for (const auto& path : seeds) Check(target, ReadFile(path), "seed " + path.filename().string(), tally);
    }
    // Each target has its own generator, so its inputs do not depend on which other targets are
    // selected. The inputs share that generator's state: to get random input 5 again, use the same
    // seed and a --random of at least 6.
    std::mt19937 random(seed + unsigned(target));
    for (long r = 0; r < randomCount; ++r) {
      Check(target, zova_fuzz::RandomInput(target, random), "random input " + std::to_string(r), tally);
    }
    // If the totals go from 40 passed and 1 failed to 90 and 3, this prints 52 inputs, 2 failed.
    std::printf("%s: %d inputs, %d failed\n", zova_fuzz::TargetName(target),
                tally.passed + tally.failed - before.passed - before.failed, tally.failed - before.failed);
  }
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.failed == 0 ? 0 : 1;
}
