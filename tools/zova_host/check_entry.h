// check's child-side work: the entry point and its records, and the calls of one registered function.
#pragma once

#include <string>
#include <vector>

#include "tools/zova_host/check_cases.h"
#include "tools/zova_host/check_isolation.h"

namespace zova_host {

// Loads the plug-in, runs its entry in a host with guard pages and sentinel-filled strings, and reports:
// an info line, every violation of the entry (version announcement, misuses, strings left unreleased), and
// each registered record with its own violations (declaration, function address, reserved word, flags).
void ReportEntry(const std::string& path, ChildReporter& reporter);

// Loads and enters the plug-in afresh, then makes calls[first..] of registered record `record`, reporting
// kBegin, any kViolation and kEnd for each. `declaration` must match the record's, or a kError says so.
void ReportCalls(const std::string& path, size_t record, const std::string& declaration,
                 const std::vector<PlannedCall>& calls, size_t first, const std::vector<CorpusInput>& corpus,
                 ChildReporter& reporter);

}  // namespace zova_host
