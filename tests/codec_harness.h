// Calls a codec through the built plug-in and checks all a call must keep: references, services, unwritten bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_fixture.h"

namespace zova_test {

// A codec of the plug-in and what its calls look like to the host.
struct CodecKind {
  std::string_view name;
  bool decoder;        // ends through DefineEncoding and takes an encoding argument; encoders tag US-ASCII
  bool zeroAfterText;  // writes a zero byte after a non-empty text (the Base64 pair); the others never do
};
inline constexpr CodecKind kEncodeBase64{"EncodeBase64", false, true};
inline constexpr CodecKind kDecodeBase64{"DecodeBase64", true, true};
inline constexpr CodecKind kEncodeQuotedPrintable{"EncodeQuotedPrintable", false, false};
inline constexpr CodecKind kDecodeQuotedPrintable{"DecodeQuotedPrintable", true, false};
inline constexpr CodecKind kEncodeURLComponent{"EncodeURLComponent", false, false};
inline constexpr CodecKind kDecodeURLComponent{"DecodeURLComponent", true, false};

// A string of `host` whose text ends right at a guard page, with no ending byte after it: reading one byte
// past the text faults. (The host's own strings keep a zero there, which would hide such a read.)
HostString* TightString(standin::Host& host, std::string_view bytes);

// The byte after a string's text, also for a released guarded string, whose pages the host has closed.
unsigned char EndingByte(const HostString* string);

struct CallOutcome {
  HostString* result = nullptr;
  std::string text = "<nil>";  // the result's bytes
  bool tagged = false;         // the decoded string went through DefineEncoding
  std::string problems;        // every broken invariant, one per line; empty when all held
};

// Calls `function` in the current host on a tight string holding `input`, followed by `extra` arguments, and
// checks the call:
//  - the input's text is readable only from the codec's lock to its unlock (strict-lock mode): a read outside
//    them faults;
//  - the input's reference count is as before, and the host noticed no misuse;
//  - the services: lock the input, build a string with nil contents at the result's length, unlock the input;
//    then for an encoder tag the built string US-ASCII and return it; for a decoder either look up and call
//    DefineEncoding with the built string and the caller's encoding, unlock the built string and return what
//    DefineEncoding gave, or (no DefineEncoding on offer) return the built string itself;
//  - the built string is the only string the plug-in made; the result carries exactly one reference and every
//    other string made during the call is released;
//  - with `expected`, the text is exactly that, made under a sentinel fill that `expected` does not hold, so an
//    unwritten byte shows; without it (encoders only), the text is all ASCII, which the sentinel is not;
//  - the byte after the built text is zero for the Base64 pair when the text is not empty, else untouched.
CallOutcome CheckedCall(const standin::Registration& function, const CodecKind& kind, std::string_view input,
                        std::vector<Argument> extra = {}, const std::optional<std::string>& expected = std::nullopt);

// The same on an input string of the current host that the caller made tight.
CallOutcome CheckedCall(const standin::Registration& function, const CodecKind& kind, HostString* input,
                        std::vector<Argument> extra, const std::optional<std::string>& expected);

// Hosts for a long run of checked calls. Mapping fresh pages for each guarded string is what such a run would
// spend its time on, so its strings reuse pages instead: the input is one guarded string per host whose text is
// rewritten in place for each call; each string the plug-in builds gets its bytes in one reused region that ends
// at a guard page, sentinel-filled afresh (a string's bytes stay readable after its release, since the next one
// takes the region only at the next call); DefineEncoding makes its copies without guard pages. A fresh host
// every `callsPerHost` calls frees the strings the last one kept.
class HostBatches {
 public:
  // Inputs of up to `inputCapacity` bytes; the strings the plug-in builds may hold up to kBuiltCapacity.
  static constexpr size_t kBuiltCapacity = size_t{1} << 20;
  explicit HostBatches(int callsPerHost, size_t inputCapacity = 4000)
      : inputCapacity_(inputCapacity), callsPerHost_(callsPerHost) {}
  // Makes the host for the next call current; gives its input string, holding `bytes` tight against its guard,
  // or ending `slack` bytes before it, which moves the text's first byte to another alignment.
  HostString* NextInput(std::string_view bytes, size_t slack = 0);

 private:
  size_t inputCapacity_;
  std::optional<standin::Host> host_;
  HostString* input_ = nullptr;
  unsigned char* guardStart_ = nullptr;
  int callsPerHost_;
  int used_ = 0;
};

// Every text over `alphabet` of 0 to `maxLength` bytes, shortest first.
std::vector<std::string> AllTexts(std::string_view alphabet, int maxLength);

// Printable form of a byte string for failure messages: C escapes for everything outside "!" to "~".
std::string Show(std::string_view bytes);

// A fixture whose tests call the codecs by kind, with every call checked.
class CodecTest : public PluginTest {
 protected:
  void SetUp() override { Enter(); }

  const standin::Registration& Function(const CodecKind& kind) {
    const standin::Registration* function = host_.FindFunction(kind.name);
    EXPECT_NE(function, nullptr) << kind.name << " is not registered";
    static const standin::Registration none{};
    return function ? *function : none;
  }

  // One checked call whose problems fail the test; gives the result's text.
  std::string Run(const CodecKind& kind, std::string_view input, std::vector<Argument> extra = {},
                  const std::optional<std::string>& expected = std::nullopt) {
    CallOutcome outcome = CheckedCall(Function(kind), kind, input, std::move(extra), expected);
    EXPECT_EQ(outcome.problems, "") << kind.name << " of \"" << Show(input) << "\"";
    return outcome.text;
  }
};

}  // namespace zova_test
