// Runs work in a forked child that reports over a pipe, so a crash or a hang in plug-in code is observed and
// survived by the parent.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zova_host {

// One report from a child: a kind, an index and a text.
struct ChildMessage {
  enum class Kind : uint8_t {
    kError,            // the child could not do its work (the text says why); nothing more comes
    kInfo,             // a line for the report
    kEntryViolation,   // the entry broke the contract
    kRecord,           // index: a registered record; text: its declaration; integer: 1 when it can be called
    kRecordViolation,  // index: the record; text: what is wrong with it
    kBegin,            // index: a call is about to start
    kViolation,        // index: the call; text: what it did wrong
    kEnd,              // index: the call returned; integer: 1 when its result was nil
  } kind;
  uint32_t index = 0;
  uint32_t integer = 0;
  std::string text;
};

// The child's end of the pipe.
class ChildReporter {
 public:
  explicit ChildReporter(int fd) : fd_(fd) {}
  void Send(ChildMessage::Kind kind, uint32_t index = 0, const std::string& text = {}, uint32_t integer = 0);

 private:
  int fd_;
};

// How the child ended.
struct ChildEnd {
  bool timedOut = false;  // the parent killed it at its deadline
  int signal = 0;         // the signal that ended it, 0 for none
  int exitStatus = 0;     // its exit status when it exited
};

using Clock = std::chrono::steady_clock;

// Forks; the child runs `work` with standard input from /dev/null and standard output sent to standard error
// (so a plug-in's chatter cannot mix with the report), then exits. The parent hands each message to
// `onMessage` as it arrives, and kills the child once the time from `deadline()` (asked after every message;
// nullopt for none) has passed. When `onMessage` throws, the child is killed and the exception passes on.
ChildEnd RunInChild(const std::function<void(ChildReporter&)>& work,
                    const std::function<void(const ChildMessage&)>& onMessage,
                    const std::function<std::optional<Clock::time_point>()>& deadline);

}  // namespace zova_host
