// What check verifies of the entry point and the records it registers, and the loop of calls in a child.
#include "tools/zova_host/check_entry.h"

#include <cstdio>
#include <stdexcept>

#include "tools/zova_host/check_probe.h"
#include "tools/zova_host/loaded_plugin.h"
#include "tools/zova_host/record_words.h"

namespace zova_host {
namespace {

using Kind = ChildMessage::Kind;

// The services a plug-in uses to announce itself and to register a function.
constexpr char kVersionService[] = "RegisterPluginVersion";
constexpr char kRegisterService[] = "PluginRegisterMethod";

void CheckAnnouncement(const standin::Host& host, ChildReporter& reporter) {
  const std::vector<std::string> sequence = host.CallSequence();
  size_t announcements = 0;
  bool afterRegistering = false, registered = false;
  for (const std::string& service : sequence) {
    if (service == kRegisterService) registered = true;
    if (service == kVersionService) {
      ++announcements;
      afterRegistering = afterRegistering || registered;
    }
  }
  if (announcements == 0) {
    reporter.Send(Kind::kEntryViolation, 0, "announced no plug-in version: the entry calls RegisterPluginVersion once");
  } else if (announcements > 1) {
    reporter.Send(Kind::kEntryViolation, 0,
                  "announced its version " + std::to_string(announcements) + " times: the entry announces it once");
  }
  if (afterRegistering) {
    reporter.Send(Kind::kEntryViolation, 0, "announced its version after registering a function: it comes first");
  }
}

void CheckRecord(size_t index, const standin::Registration& registration, ChildReporter& reporter) {
  const uint32_t at = uint32_t(index);
  if (!registration.declaration) {
    reporter.Send(Kind::kRecordViolation, at, "the declaration does not parse: " + registration.parseError);
  }
  if (registration.record.function == nullptr) reporter.Send(Kind::kRecordViolation, at, "the function address is nil");
  if (registration.record.reserved != 0) {
    reporter.Send(Kind::kRecordViolation, at,
                  "the reserved word is " + std::to_string(registration.record.reserved) + "; this interface wants 0");
  }
  // Console-safe is the one flag bit this interface defines; a record without it is valid (the function is
  // just not offered to console programs), a record with any other bit asks for something no host knows.
  if (const uint32_t unknown = registration.record.flags & ~kConsoleSafeFlag; unknown != 0) {
    char text[160];
    std::snprintf(text, sizeof text, "flags 0x%X set bits this interface does not define (0x%X); it defines 0x%X, console-safe",
                  registration.record.flags, unknown, kConsoleSafeFlag);
    reporter.Send(Kind::kRecordViolation, at, text);
  }
  // The host keeps the record's address and may read it again at any time.
  const standin::MethodRecord& now = *registration.address;
  if (now.function != registration.record.function || now.reserved != registration.record.reserved ||
      now.declaration != registration.record.declaration || now.flags != registration.record.flags) {
    reporter.Send(Kind::kRecordViolation, at, "the record changed after it was registered");
  }
}

}  // namespace

void ReportEntry(const std::string& path, ChildReporter& reporter) {
  auto plugin = LoadPlugin(path, /*guardCrashes=*/false);
  standin::Host host(standin::StringLayout{/*guardPages=*/true, /*sentinelFill=*/true});
  plugin->Enter();

  CheckAnnouncement(host, reporter);
  for (const standin::Misuse& misuse : host.misuses()) {
    reporter.Send(Kind::kEntryViolation, 0, "misused " + misuse.service + ": " + misuse.what);
  }
  size_t unreleased = 0;
  for (standin::HostString* string : host.StringsSince(0)) unreleased += string->refCount > 0;
  if (unreleased > 0) {
    reporter.Send(Kind::kEntryViolation, 0, "left " + std::to_string(unreleased) + " strings it created unreleased");
  }
  const auto& registrations = host.registrations();
  reporter.Send(Kind::kInfo, 0,
                "entry: " + DescribeAnnouncements(host.announcedVersions()) + ", registered " +
                    std::to_string(registrations.size()) + (registrations.size() == 1 ? " function" : " functions"));
  for (size_t i = 0; i < registrations.size(); ++i) {
    const standin::Registration& registration = registrations[i];
    const bool callable = registration.declaration && registration.record.function != nullptr;
    reporter.Send(Kind::kRecord, uint32_t(i), registration.declarationText, callable ? 1 : 0);
    CheckRecord(i, registration, reporter);
  }
}

void ReportCalls(const std::string& path, size_t record, const std::string& declaration,
                 const std::vector<PlannedCall>& calls, size_t first, const std::vector<CorpusInput>& corpus,
                 ChildReporter& reporter) {
  auto plugin = LoadPlugin(path, /*guardCrashes=*/false);
  standin::Host host;
  plugin->Enter();
  if (record >= host.registrations().size() || host.registrations()[record].declarationText != declaration) {
    throw std::runtime_error("the plug-in registered other functions when it was entered again");
  }
  // A copy: the host's list is not touched again, but the calls must not depend on that.
  const standin::Registration function = host.registrations()[record];
  for (size_t c = first; c < calls.size(); ++c) {
    reporter.Send(Kind::kBegin, uint32_t(c));
    ProbeOutcome outcome = Probe(function, calls[c], corpus);
    for (const std::string& violation : outcome.violations) reporter.Send(Kind::kViolation, uint32_t(c), violation);
    reporter.Send(Kind::kEnd, uint32_t(c), {}, outcome.nilResult ? 1 : 0);
  }
}

}  // namespace zova_host
