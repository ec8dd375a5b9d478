// One checked call, made inside an isolated process: the same call twice, under two sentinel bytes.
#pragma once

#include <string>
#include <vector>

#include "standin/host.h"
#include "tools/zova_host/check_cases.h"

namespace zova_host {

struct ProbeOutcome {
  std::vector<std::string> violations;  // each a sentence about the call: "left 3 of its 10 result bytes unwritten"
  bool nilResult = false;
};

// Calls `function` as planned in a fresh host with guard pages and sentinel-filled new strings, twice, and
// checks what the host saw: references of borrowed inputs, of the result and of every string the call made,
// the host's record of misuses, and the result's bytes (a byte that differs between the runs was not written).
ProbeOutcome Probe(const standin::Registration& function, const PlannedCall& call,
                   const std::vector<CorpusInput>& corpus);

}  // namespace zova_host
