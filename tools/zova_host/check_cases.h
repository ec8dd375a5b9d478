// The calls check makes of one function: which corpus input or value goes to each parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/declaration.h"
#include "tools/zova_host/check_corpus.h"

namespace zova_host {

// What one parameter gets in one call.
struct PlannedArgument {
  enum class Kind { kOmitted, kNil, kString, kInteger, kTextEncoding } kind = Kind::kOmitted;
  size_t input = 0;       // kString: index into the corpus
  int32_t integer = 0;    // kInteger
  uint32_t encoding = 0;  // kTextEncoding
};

// One call: an entry per parameter; omitted ones stand last and take their declared defaults.
using PlannedCall = std::vector<PlannedArgument>;

// Every call for `declaration`: each corpus input in its first String parameter, the other parameters walking
// through their own values. Nullopt, with a reason, when a parameter's type is one check cannot make.
std::optional<std::vector<PlannedCall>> PlanCalls(const standin::Declaration& declaration,
                                                  const std::vector<CorpusInput>& corpus, std::string* reason);

// "EncodeBase64(\"=\", 76)", as report lines name a call.
std::string DescribeCall(const standin::Declaration& declaration, const PlannedCall& call,
                         const std::vector<CorpusInput>& corpus);

}  // namespace zova_host
