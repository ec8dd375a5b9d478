// The fault explainer: finds the guarded string whose pages hold a faulting address and says what was wrong.
#include "standin/fault_report.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "standin/host.h"

namespace standin {
namespace {

// Entry i holds the handler that stood before for kSignals[i]; Explain relies on the same order.
struct sigaction gPrevious[2];
constexpr int kSignals[2] = {SIGSEGV, SIGBUS};

// Bit 1 of the page-fault error code that the kernel passes on in the context: set for a write.
constexpr uintptr_t kPageFaultWriteBit = 2;

void Explain(int signal, siginfo_t* info, void* context) {
  bool write = false;
#if defined(__i386__)
  // The error code tells reads from writes on 32-bit x86 only; elsewhere the fault is reported as
  // a read.
  write = (static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & kPageFaultWriteBit) != 0;
#else
  (void)context;
#endif
  static char text[512];
  ExplainFault(info->si_addr, write, text, sizeof text);
  // An empty text means the address lies in no guarded string, so nothing is printed.
  if (text[0] != '\0') {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
  }
  // The handler that was there before takes the fault when the instruction runs again.
  const int index = signal == SIGSEGV ? 0 : 1;
  sigaction(signal, &gPrevious[index], nullptr);
}

}  // namespace

// Searches from the current host back through the previous ones and stops at the first guarded
// mapping that holds the address. Without a match the text stays empty. The size must be at least
// 1, as the first byte is written unconditionally.
const char* ExplainFault(const void* address, bool write, char* text, unsigned size) {
  text[0] = '\0';
  const auto* at = static_cast<const unsigned char*>(address);
  for (const Host* host = Host::Current(); host != nullptr; host = host->previous()) {
    for (const HostString* s : host->strings()) {
      if (!s->guarded) continue;
      const auto* mapping = static_cast<const unsigned char*>(s->mapping);
      if (at < mapping || at >= mapping + s->mappingBytes) continue;
      // Offsets count from the first text byte, so the length prefix is reported as byte -1.
      const unsigned char* text0 = s->buffer + 1;
      const char* why;
      // The order of the tests decides the reason: an address beyond the text pages is wrong
      // whatever the reference count, and a released string is named as such before borrowing is
      // considered.
      if (at >= mapping + TextPageBytes(s)) {
        why = "past the end of its text";
      } else if (s->refCount <= 0) {
        // With openAbove 1, a count of 1 means the plug-in has added no lock; at 2 it holds one,
        // and only a write is still a breach.
        why = "after it was released (its last reference was dropped)";
      } else if (s->openAbove > 0 && s->refCount <= s->openAbove) {
        why = "while the plug-in held no lock of its own on it (strict-lock mode: a borrowed string opens only "
              "from the plug-in's ZOVALockString to the matching ZOVAUnlockString)";
      } else if (s->openAbove > 0 && write) {
        why = "writing into a borrowed string, which is the caller's and only to be read";
      } else {
        why = "in its pages";
      }
      std::snprintf(text, size,
                    "stand-in host: %s at byte %ld of the text of string #%u (%d bytes, %d references): %s\n",
                    write ? "write" : "read", static_cast<long>(at - text0), s->serial, s->byteLength, s->refCount,
                    why);
      return text;
    }
  }
  return text;
}

void ExplainFaults() {
  static std::once_flag installed;
  // A second installation would save Explain as its own predecessor, and restoring that would
  // bring the same fault back to it endlessly.
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = &Explain;
    // This flag makes the kernel pass the siginfo_t and context that Explain reads.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
  });
}

}  // namespace standin
