// check: the entry, then every callable function over the corpus, each call in an isolated process; prints
// one line per violation and ends with "N passed, M failed".
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/zova_host/check_cases.h"
#include "tools/zova_host/check_corpus.h"
#include "tools/zova_host/check_entry.h"
#include "tools/zova_host/check_isolation.h"
#include "tools/zova_host/commands.h"
#include "tools/zova_host/crash_guard.h"
#include "tools/zova_host/failure.h"
#include "tools/zova_host/loaded_plugin.h"
#include "tools/zova_host/plugin_location.h"
#include "tools/zova_host/quoted_text.h"
#include "tools/zova_host/standard_output.h"

namespace zova_host {
namespace {

using Kind = ChildMessage::Kind;

// Failing calls shown per function without --all: enough to see the pattern, few enough to read.
constexpr size_t kShownFailures = 5;
// A function that hangs this often is not called again: each hang costs a whole timeout.
constexpr size_t kMostHangs = 2;

// One registration as the entry's child process reported it. Its position in records_ is the index
// that ReportCalls later gets to find the same registration again.
struct Record {
  std::string declaration;
  bool callable = false;
  std::vector<std::string> violations;
};

// Stays in the parent process: each child's messages arrive through the handlers given to
// RunInChild, which update the members and locals here. CheckEntry has to run before any
// CheckFunction, since it fills records_.
class Checker {
 public:
  Checker(const CommandLine& line, std::string path) : line_(line), options_(line.check), path_(std::move(path)) {}

  int Run() {
    CheckPluginFile(path_);
    // Printed with the first report line, so that a plug-in that cannot be loaded leaves standard output empty.
    header_ = "checking " + ShowText(path_) + " (seed " + std::to_string(options_.seed) + ", " + std::to_string(options_.rounds) +
              (options_.rounds == 1 ? " round)" : " rounds)");
    // Without a completed entry the list of records may be cut short, so no function is called and
    // only the tally follows.
    if (!CheckEntry()) return Finish();
    const std::vector<CorpusInput> corpus = BuildCorpus(options_.seed, options_.rounds);
    for (size_t r = 0; r < records_.size(); ++r) CheckFunction(r, corpus);
    return Finish();
  }

 private:
  // Writes one report line, preceded once by the header. header_ is emptied before the nested
  // call, which therefore finds nothing to print first; the explicit clear matters because a
  // moved-from string need not be empty.
  void Line(const std::string& text) {
    if (!header_.empty()) {
      const std::string header = std::move(header_);
      header_.clear();
      Line(header);
    }
    WriteOut(text + "\n");
  }

  // The closure reads lastHeard_ each time it is asked, so every message from the child moves the
  // deadline on. The timeout thus limits the silence between two messages, not the child's whole
  // run: with 10 s, a child that reports every second may go on for minutes.
  std::function<std::optional<Clock::time_point>()> Deadline() {
    return [this] { return lastHeard_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.timeoutSeconds)); };
  }

  std::string Timeout() const {
    char text[64];
    std::snprintf(text, sizeof text, "%g s", options_.timeoutSeconds);
    return text;
  }

  // What ended a child in the middle of a call, as a violation of that call.
  std::string DescribeEnd(const ChildEnd& end) const {
    // A timeout is tested first, so that a child killed for hanging is not described as a crash.
    if (end.timedOut) return "did not return within " + Timeout() + " (its process was killed)";
    if (end.signal != 0) return "crashed: " + DescribeSignal(end.signal);
    return "ended the process (exit status " + std::to_string(end.exitStatus) + ")";
  }

  // Runs the entry in a child. False when it did not come back, so that nothing else can be checked.
  bool CheckEntry() {
    std::vector<std::string> entryViolations;
    std::optional<std::string> error;
    lastHeard_ = Clock::now();
    ChildEnd end = RunInChild([&](ChildReporter& reporter) { ReportEntry(path_, reporter); },
                              [&](const ChildMessage& message) {
                                lastHeard_ = Clock::now();
                                switch (message.kind) {
                                  case Kind::kError: error = message.text; break;
                                  case Kind::kInfo: Line(message.text); break;
                                  case Kind::kEntryViolation: entryViolations.push_back(message.text); break;
                                  case Kind::kRecord:
                                    // Records are taken only in sequence, which keeps position and
                                    // registration index equal; a repeated or skipped index is
                                    // dropped.
                                    if (message.index == records_.size()) records_.push_back({message.text, message.integer == 1, {}});
                                    break;
                                  case Kind::kRecordViolation:
                                    if (message.index < records_.size()) records_[message.index].violations.push_back(message.text);
                                    break;
                                  default: break;
                                }
                              },
                              Deadline());
    if (error) throw Failure(*error);
    const bool returned = !end.timedOut && end.signal == 0 && end.exitStatus == 0;
    // An entry that crashed, hung or exited with a nonzero status gets that end as one more
    // violation, after those it had already reported.
    if (!returned) entryViolations.push_back(DescribeEnd(end) + " in its entry point");
    for (const std::string& violation : entryViolations) Line("entry: " + violation);
    // The entry counts as one check however many violations it has, and so does each record below.
    Count(entryViolations.empty());
    if (!returned) return false;
    for (size_t r = 0; r < records_.size(); ++r) {
      for (const std::string& violation : records_[r].violations) Line(RecordName(r) + ": " + violation);
      Count(records_[r].violations.empty());
    }
    return true;
  }

  // Numbers shown to the reader start at 1: index 0 reads as "record 1".
  std::string RecordName(size_t r) const { return "record " + std::to_string(r + 1) + " \"" + records_[r].declaration + "\""; }

  // Makes the planned calls of one record and counts each as passed or failed. A record that
  // cannot be called gets a line saying why, but adds to neither count.
  void CheckFunction(size_t r, const std::vector<CorpusInput>& corpus) {
    const Record& record = records_[r];
    const std::optional<standin::Declaration> declaration = standin::ParseDeclaration(record.declaration);
    if (!declaration || !record.callable) {
      Line(RecordName(r) + (declaration ? ": not called: its function address is nil" : ": not called: its declaration does not parse"));
      return;
    }
    std::string reason;
    const auto calls = PlanCalls(*declaration, corpus, &reason);
    if (!calls) {
      Line(declaration->name + ": not called: " + reason);
      return;
    }
    const auto started = Clock::now();
    size_t failedCalls = 0, shownCalls = 0, nilResults = 0, hangs = 0, next = 0;
    // Settles one call. Counting comes before the display limit, so hidden failures still reach
    // the totals. The limit is on calls, not lines: a shown call prints all its violations.
    auto report = [&](size_t c, const std::vector<std::string>& violations) {
      Count(violations.empty());
      if (violations.empty()) return;
      ++failedCalls;
      if (!options_.showAll && shownCalls >= kShownFailures) return;
      ++shownCalls;
      const std::string call = DescribeCall(*declaration, (*calls)[c], corpus);
      for (const std::string& violation : violations) Line(call + ": " + violation);
    };
    // One child makes the calls from next onward until it finishes or dies. If it crashes in call
    // 41, calls 0 to 40 are already settled, 41 is reported as failed, and a new child starts at
    // 42.
    while (next < calls->size()) {
      std::optional<size_t> current;
      std::vector<std::string> violations;
      std::optional<std::string> error;
      lastHeard_ = Clock::now();
      ChildEnd end = RunInChild(
          [&](ChildReporter& reporter) { ReportCalls(path_, r, record.declaration, *calls, next, corpus, reporter); },
          [&](const ChildMessage& message) {
            lastHeard_ = Clock::now();
            switch (message.kind) {
              case Kind::kError: error = message.text; break;
              case Kind::kBegin:
                // Set at the start of a call and reset at its end, so a value left after the child
                // is gone names the call it died in.
                current = message.index;
                violations.clear();
                break;
              case Kind::kViolation: violations.push_back(message.text); break;
              case Kind::kEnd:
                report(message.index, violations);
                nilResults += message.integer;
                current.reset();
                next = message.index + 1;
                break;
              default: break;
            }
          },
          Deadline());
      if (error) throw Failure(*error);
      if (next >= calls->size() && !current) break;
      // With calls left but none open, the end cannot be blamed on a call, and a new child would
      // start at the same next and could fail the same way forever.
      if (!current) {
        throw Failure("the process that calls " + declaration->name + " " + DescribeEnd(end) + " outside any call");
      }
      // Violations the child sent before it died in this call are kept, and its end is added last.
      violations.push_back(DescribeEnd(end));
      report(*current, violations);
      next = *current + 1;
      // Only timeouts raise hangs; a crash costs little, so the loop goes on after it. Hangs in
      // calls 10 and 20 of 300 leave next at 21 and 279 calls unmade, which enter neither count.
      if (end.timedOut && ++hangs >= kMostHangs && next < calls->size()) {
        Line(declaration->name + ": hung " + std::to_string(hangs) + " times; its other " +
             std::to_string(calls->size() - next) + " calls were not made");
        break;
      }
    }
    // With 12 failing calls and 5 shown, this reports 7 more; under --all the two numbers are
    // equal and nothing is printed.
    if (failedCalls > shownCalls) {
      Line(declaration->name + ": " + std::to_string(failedCalls - shownCalls) +
           " more failing calls not shown (--all shows every one)");
    }
    if (line_.verbose) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.2f s", std::chrono::duration<double>(Clock::now() - started).count());
      Line(declaration->name + ": " + std::to_string(calls->size()) + " calls, " + std::to_string(failedCalls) +
           " failed, " + std::to_string(nilResults) + " returned nil, " + seconds);
    }
  }

  void Count(bool passed) { ++(passed ? passed_ : failed_); }

  // Any single failure makes the exit code kExitNilOrFailed.
  int Finish() {
    Line(std::to_string(passed_) + " passed, " + std::to_string(failed_) + " failed");
    return failed_ == 0 ? kExitOk : kExitNilOrFailed;
  }

  // Both references point into the caller's CommandLine, which must outlive the checker.
  const CommandLine& line_;
  const CheckOptions& options_;
  const std::string path_;
  std::string header_;
  std::vector<Record> records_;
  // Reset just before each child starts, so time spent between children does not count against the
  // next one.
  Clock::time_point lastHeard_;
  size_t passed_ = 0, failed_ = 0;
};

}  // namespace

int RunCheck(const CommandLine& line) {
  Checker checker(line, LocatePlugin(line.plugin));
  return checker.Run();
}

}  // namespace zova_host
