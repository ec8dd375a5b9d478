// The three commands; each returns the process's exit status or throws Failure.
#pragma once

#include "tools/zova_host/command_line.h"

namespace zova_host {

int RunList(const CommandLine& line);
int RunCall(const CommandLine& line);
int RunCheck(const CommandLine& line);

}  // namespace zova_host
