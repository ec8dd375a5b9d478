// The contract checks of one call, from the host's side of it.
#include "tools/zova_host/check_probe.h"

#include <algorithm>
#include <optional>

namespace zova_host {
namespace {

using standin::HostString;
using Kind = PlannedArgument::Kind;

// Two sentinels whose every bit differs: an unwritten byte cannot hold the same value in both runs.
constexpr unsigned char kSentinelA = 0xA5;
// Integer promotion makes ~0xA5 a negative int, so the cast is needed to cut it back to one byte,
// 0x5A.
constexpr unsigned char kSentinelB = static_cast<unsigned char>(~kSentinelA);

std::string Count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// What one run left behind, for the comparison of the two.
struct Run {
  std::vector<std::string> violations;
  // Stays false when the host could not make the call; CompareResults then skips the pair.
  bool called = false;
  bool nil = true;
  std::optional<std::string> bytes;  // the result's text, when it is a living string of the host
};

// Makes the planned call once in a host of its own, so nothing the first run did to its strings or
// counts can reach the second. The declaration is dereferenced without a test, so the registration
// must be one that parsed.
Run RunOnce(const standin::Registration& function, const PlannedCall& call, const std::vector<CorpusInput>& corpus,
            unsigned char sentinel) {
  Run run;
  standin::Host host(standin::StringLayout{/*guardPages=*/true, /*sentinelFill=*/true, sentinel});
  const auto& parameters = function.declaration->parameters;
  std::vector<standin::Argument> arguments;
  std::vector<std::pair<HostString*, std::string>> borrowed;  // the input strings and their parameters' names
  // The first omitted argument ends the list: a plan of string, omitted passes one argument, and
  // whatever is planned after an omitted one is not passed.
  for (size_t p = 0; p < call.size() && call[p].kind != Kind::kOmitted; ++p) {
    const PlannedArgument& planned = call[p];
    switch (planned.kind) {
      case Kind::kNil: arguments.push_back(standin::Argument::Nil()); break;
      case Kind::kString: {
        // Each planned string gets a HostString of its own, even when two arguments name the same
        // corpus entry, so the reference count of each can be judged alone.
        HostString* input = host.NewString(corpus[planned.input].bytes);
        borrowed.emplace_back(input, parameters[p].name);
        arguments.push_back(standin::Argument::Of(input));
        break;
      }
      case Kind::kInteger: arguments.push_back(standin::Argument::Of(planned.integer)); break;
      case Kind::kTextEncoding: arguments.push_back(standin::Argument::Of(host.NewTextEncoding(planned.encoding))); break;
      case Kind::kOmitted: break;
    }
  }
  // Taken after the inputs exist and before the call, so that the leak count below covers only
  // strings made during the call. The inputs still hold the host's reference and would otherwise
  // count as leaked.
  const size_t mark = host.StringCount();
  host.ClearRecord();

  std::string error;
  // Two levels of empty: no value means the call was not made and error says why, while a null
  // pointer inside means the function ran and returned nil.
  std::optional<HostString*> returned = host.Call(function, arguments, &error);
  if (!returned) {
    run.violations.push_back("could not be called: " + error);
    return run;
  }
  run.called = true;
  HostString* result = *returned;
  run.nil = result == nullptr;

  for (const standin::Misuse& misuse : host.misuses()) {
    run.violations.push_back("misused " + misuse.service + ": " + misuse.what);
  }
  // A borrowed string holds the host's one reference again on return; a function that hands back its own
  // argument as the result adds the receiver's.
  for (const auto& [input, name] : borrowed) {
    // The result is compared by address only, so this works for a result of whatever type. A
    // function returning its own argument should leave 2 references; a count of 1 there is
    // reported as an unlock too many.
    const int32_t expected = input == result ? 2 : 1;
    if (input->refCount > expected) {
      run.violations.push_back("left its argument " + name + " with " + Count(size_t(input->refCount), "reference", "references") +
                               " (it had 1): a lock without its unlock");
    } else if (input->refCount < expected) {
      run.violations.push_back("left its argument " + name + " with " + std::to_string(input->refCount) +
                               " references (it had 1): an unlock too many");
    }
  }
  const bool stringResult = standin::SameName(function.declaration->resultType, "String");
  if (stringResult && result != nullptr) {
    // The order of these tests matters: the address must be known as a string of this host before
    // its count is read, and the count must be positive before its text is.
    if (!host.IsString(result)) {
      run.violations.push_back("returned an address that is no string of this host");
      result = nullptr;
    } else if (result->refCount <= 0) {
      run.violations.push_back("returned a string it had already released");
      // A returned argument is exempt here because its count was already held against 2 in the
      // loop above.
      result = nullptr;  // its buffer may be unmapped: not read
    } else if (result->refCount != 1 && std::none_of(borrowed.begin(), borrowed.end(),
                                                      [&](const auto& b) { return b.first == result; })) {
      run.violations.push_back("returned a string carrying " + std::to_string(result->refCount) +
                               " references; the receiver gets exactly one");
    }
    // Copied out because the host, and its strings with it, ends with this function, while the
    // bytes are compared after both runs.
    if (result != nullptr) run.bytes = std::string(result->Text());
  }
  size_t leaked = 0, leakedBytes = 0;
  for (HostString* made : host.StringsSince(mark)) {
    // Compares with *returned because result may have been reset to null above, and a returned
    // string must not be reported again as a leak. If a call makes three strings, returns one and
    // releases one, one is leaked.
    if (made == *returned || made->refCount <= 0) continue;
    ++leaked;
    leakedBytes += size_t(made->byteLength);
  }
  if (leaked > 0) {
    run.violations.push_back("left " + Count(leaked, "string", "strings") + " it created unreleased (" +
                             Count(leakedBytes, "byte", "bytes") + ")");
  }
  return run;
}

// Offsets where the two runs' results differ; an unwritten byte holds each run's sentinel.
void CompareResults(const Run& a, const Run& b, std::vector<std::string>* violations) {
  if (!a.called || !b.called) return;
  // When the runs disagree on nil there is no pair of texts to compare, so this is the one
  // finding.
  if (a.nil != b.nil) {
    violations->push_back("returned nil in one of two identical calls and a string in the other");
    return;
  }
  // Bytes are missing for a nil result, for a type other than String, and for a string RunOnce has
  // already reported as unusable.
  if (!a.bytes || !b.bytes) return;
  // With different lengths the offsets no longer correspond, so a comparison byte by byte would
  // say nothing.
  if (a.bytes->size() != b.bytes->size()) {
    violations->push_back("returned " + std::to_string(a.bytes->size()) + " bytes in one of two identical calls and " +
                          std::to_string(b.bytes->size()) + " in the other");
    return;
  }
  size_t unwritten = 0, differing = 0, firstUnwritten = 0, firstDiffering = 0;
  for (size_t i = 0; i < a.bytes->size(); ++i) {
    const unsigned char x = (*a.bytes)[i], y = (*b.bytes)[i];
    if (x == y) continue;
    // Only the exact pair 0xA5 in a and 0x5A in b counts as unwritten, so a must be the run made
    // with kSentinelA. A pair such as 0x41 and 0x42 was written, but differently. A function that
    // really writes 0xA5 does so in both runs and passes the equality test above.
    if (x == kSentinelA && y == kSentinelB) {
      if (unwritten++ == 0) firstUnwritten = i;
    } else if (differing++ == 0) {
      firstDiffering = i;
    }
  }
  const std::string total = std::to_string(a.bytes->size());
  if (unwritten > 0) {
    violations->push_back("left " + std::to_string(unwritten) + " of its " + total +
                          " result bytes unwritten, the first at offset " + std::to_string(firstUnwritten));
  }
  if (differing > 0) {
    violations->push_back("returned different bytes in two identical calls at " + std::to_string(differing) + " of " +
                          total + " offsets, the first at " + std::to_string(firstDiffering));
  }
}

}  // namespace

// Runs the call under each sentinel, merges the findings of both runs, then adds what only their
// comparison shows. The nil flag is the first run's; if the second differs, CompareResults reports
// it.
ProbeOutcome Probe(const standin::Registration& function, const PlannedCall& call,
                   const std::vector<CorpusInput>& corpus) {
  const Run a = RunOnce(function, call, corpus, kSentinelA);
  const Run b = RunOnce(function, call, corpus, kSentinelB);
  ProbeOutcome outcome;
  outcome.nilResult = a.nil;
  for (const Run* run : {&a, &b}) {
    for (const std::string& violation : run->violations) {
      // A fault seen in both runs gives the same sentence twice and is kept once. If a count in it
      // differs between the runs, the sentences differ and both stay.
      if (std::find(outcome.violations.begin(), outcome.violations.end(), violation) == outcome.violations.end()) {
        outcome.violations.push_back(violation);
      }
    }
  }
  CompareResults(a, b, &outcome.violations);
  return outcome;
}

}  // namespace zova_host
