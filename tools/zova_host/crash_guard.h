// Turns a fatal signal raised in plug-in code into a clear message and exit status 2 instead of a core dump.
#pragma once

#include <string>

namespace zova_host {

// While one lives, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP and SIGSYS print
// "zova-host: the plug-in crashed <where>: SIGSEGV (Segmentation fault)" on standard error and exit 2.
// It runs on a stack of its own, so a plug-in that overflows the stack is reported too. One at a time.
class CrashGuard {
 public:
  explicit CrashGuard(const std::string& where);  // "in its entry point", "in EncodeBase64"
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;
};

// "SIGSEGV (Segmentation fault)", for reports of crashes seen from outside too.
std::string DescribeSignal(int signal);

}  // namespace zova_host
