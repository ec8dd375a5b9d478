// The inputs check calls every function on: fixed edge cases and seeded random strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zova_host {

struct CorpusInput {
  bool nil = false;   // a nil string handle rather than a string
  std::string bytes;
  std::string label;  // how a report names it: a quoted literal, or what it is and its length
};

// The same seed and rounds give the same corpus on every machine. Its first entry is nil, its second empty.
std::vector<CorpusInput> BuildCorpus(uint64_t seed, int rounds);

}  // namespace zova_host
