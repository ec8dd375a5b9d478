// Signal handlers that report a plug-in crash with async-signal-safe calls only.
#include "tools/zova_host/crash_guard.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

namespace zova_host {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// The message is composed before the plug-in runs: the handler only copies it out.
char gWhere[256];
size_t gWhereLength = 0;
// A stack for the handler, big enough for write() and the string walk below, whatever the plug-in left.
alignas(16) char gHandlerStack[64 * 1024];

void Put(const char* text) {
  size_t length = strlen(text);
  while (length > 0) {
    ssize_t done = write(STDERR_FILENO, text, length);
    if (done <= 0) return;
    text += done;
    length -= size_t(done);
  }
}

void OnFatalSignal(int signal) {
  Put("zova-host: the plug-in crashed ");
  Put(gWhere);
  Put(": SIG");
  const char* abbreviation = sigabbrev_np(signal);
  const char* description = sigdescr_np(signal);
  Put(abbreviation ? abbreviation : "?");
  Put(" (");
  Put(description ? description : "unknown signal");
  Put(")\n");
  _exit(2);
}

}  // namespace

CrashGuard::CrashGuard(const std::string& where) {
  gWhereLength = where.copy(gWhere, sizeof gWhere - 1);
  gWhere[gWhereLength] = '\0';
  stack_t stack{};
  stack.ss_sp = gHandlerStack;
  stack.ss_size = sizeof gHandlerStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = &OnFatalSignal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

CrashGuard::~CrashGuard() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

std::string DescribeSignal(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  const char* description = sigdescr_np(signal);
  if (abbreviation == nullptr) return "signal " + std::to_string(signal);
  return std::string("SIG") + abbreviation + " (" + (description ? description : "?") + ")";
}

}  // namespace zova_host
