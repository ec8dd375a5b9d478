// Descriptions of record words, shared by list -v and check.
#include "tools/zova_host/record_words.h"

#include <cstdio>

namespace zova_host {

// Turns a record's words and the announced versions into phrases without a line end, which callers
// put into their own messages.
std::string DescribeRecordWords(const standin::MethodRecord& record) {
  char text[128];
  std::snprintf(text, sizeof text, "function %p, reserved %u, flags 0x%X", record.function, record.reserved,
                record.flags);
  std::string description = text;
  // The whole word is compared: 0x4 gets the suffix, 0x5 does not.
  if (record.flags == kConsoleSafeFlag) description += " (console-safe)";
  return description;
}

std::string DescribeAnnouncements(const std::vector<int>& versions) {
  if (versions.empty()) return "announced no plug-in version";
  if (versions.size() == 1) return "announced plug-in version " + std::to_string(versions[0]);
  std::string list;
  // Order and duplicates are kept: {7, 7} gives "7, 7".
  for (int version : versions) list += (list.empty() ? "" : ", ") + std::to_string(version);
  return "announced plug-in versions " + list;
}

}  // namespace zova_host
