// Words of a method record and the version announcements, in words a user reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin/host.h"

namespace zova_host {

// The only flag bit this host interface defines: the function may run in a console program.
inline constexpr uint32_t kConsoleSafeFlag = 4;

// "function 0xf7f01234, reserved 0, flags 0x4 (console-safe)"
std::string DescribeRecordWords(const standin::MethodRecord& record);

// "announced plug-in version 7"; "announced no plug-in version"; "announced versions 7, 7"
std::string DescribeAnnouncements(const std::vector<int>& versions);

}  // namespace zova_host
