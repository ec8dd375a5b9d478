// One codec call through the built plug-in in a stand-in host whose strings sit right before a guard page and
// start out sentinel-filled, with the input readable only while the codec holds its lock on it, and with what the
// host can see checked: references, leaks, misuses, tagging.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/host.h"
#include "standin/plugin_library.h"

namespace zova_fuzz {

enum class Codec { kEncodeBase64, kDecodeBase64, kEncodeQuotedPrintable, kDecodeQuotedPrintable,
                   kEncodeURLComponent, kDecodeURLComponent };
inline constexpr int kCodecCount = 6;

const char* CodecName(Codec codec);  // the registered function's name, e.g. "DecodeBase64"
bool IsDecoder(Codec codec);

struct CallOptions {
  unsigned char sentinel = 0xA5;
  int32_t lineWrap = 76;          // EncodeBase64 only
  bool withEncoding = false;      // decoders: pass a TextEncoding of `encoding` rather than nil
  uint32_t encoding = standin::kEncodingUTF8;
  uint32_t inputEncoding = standin::kEncodingUTF8;  // the input string's own tag, which no codec may look at
};

struct CallResult {
  bool nil = false;     // the codec gave nil
  std::string bytes;    // the result's text
  std::vector<std::string> failures;  // host-side invariants the call broke
};

// Loads the plug-in once per process (ZOVA_PLUGIN in the environment overrides the built path); aborts with a
// message when it cannot.
void LoadPlugin();

// A stand-in host with the plug-in entered, for the calls on one input: its strings (released ones stay mapped,
// unreadable) go with it. Only one lives at a time, save the nesting of a newer one inside an older one: the
// services serve the newest.
class CodecHost {
 public:
  CodecHost();
  // The same for another loaded copy of the plug-in (the differential checks load several).
  explicit CodecHost(standin::PluginLibrary& plugin);
  CodecHost(const CodecHost&) = delete;
  CodecHost& operator=(const CodecHost&) = delete;

  // Calls the codec on `input`, as a script would, with strings laid out as `options` says.
  CallResult Call(Codec codec, std::string_view input, const CallOptions& options);

 private:
  standin::Host host_;
  bool entered_ = false;
};

// Whether the plug-in's codec gives a result at all yet; a codec still to come returns nil for every input.
bool CodecAvailable(Codec codec);

}  // namespace zova_fuzz
