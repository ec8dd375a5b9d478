// A lean host for benchmarks: the stand-in host loads and enters the plug-in, but the string services the
// codecs call on every run are answered by plain ones that keep no record, so a run measures the codec.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "bench/placed_buffer.h"
#include "standin/host.h"
#include "standin/plugin_library.h"

namespace zova_bench {

// The six registered functions, typed as the host calls them: one 32-bit word per parameter.
struct CodecFunctions {
  standin::HostString* (*encodeBase64)(standin::HostString* data, int32_t lineWrap);
  standin::HostString* (*decodeBase64)(standin::HostString* data, standin::TextEncodingObject* encoding);
  standin::HostString* (*encodeQuotedPrintable)(standin::HostString* data);
  standin::HostString* (*decodeQuotedPrintable)(standin::HostString* data, standin::TextEncodingObject* encoding);
  standin::HostString* (*encodeURLComponent)(standin::HostString* data);
  standin::HostString* (*decodeURLComponent)(standin::HostString* data, standin::TextEncodingObject* encoding);
};

// Plain host string services: object and text in one block, the text at a fixed page offset (inputs and
// results apart, see placed_buffer.h), not filled, freed with the last reference.
standin::HostString* NewPlacedString(const char* contents, int32_t length, Placement placement);
standin::HostString* LeanBuildString(const char* contents, int32_t length);  // a result: placed as an output
// A host string over text that the caller owns and keeps, with a byte before it for the length prefix and a
// zero after it; its last release frees the object alone.
standin::HostString* NewStringOver(char* text, int32_t length);
void LeanLockString(standin::HostString* string);
void LeanUnlockString(standin::HostString* string);
void LeanSetStringEncoding(standin::HostString* string, uint32_t encoding);

// The lean host's string services by their addresses, as the plug-in holds them, for a replay of the calls a
// codec makes. `defineEncoding` is the host-language method a decoder finds by its declaration.
struct LeanServices {
  standin::HostString* (*buildString)(const char* contents, int32_t length);
  void (*lockString)(standin::HostString* string);
  void (*unlockString)(standin::HostString* string);
  void (*setStringEncoding)(standin::HostString* string, uint32_t encoding);
  standin::HostString* (*defineEncoding)(standin::HostString* text, standin::TextEncodingObject* encoding);
};
const LeanServices& LeanHostServices();

// The plug-in, loaded once per process and entered by a stand-in host whose string services are the lean ones.
class LeanHost {
 public:
  static LeanHost& Get();  // aborts with a message when the plug-in cannot be loaded

  const CodecFunctions& codecs() const { return codecs_; }
  standin::PluginLibrary& plugin() { return *plugin_; }
  standin::TextEncodingObject* utf8() { return utf8_; }

  // A host string with these bytes and one reference, the caller's, placed as an input.
  standin::HostString* NewString(std::string_view bytes) {
    return NewPlacedString(bytes.data(), int32_t(bytes.size()), Placement::kInput);
  }

 private:
  LeanHost();
  standin::Host host_;
  std::unique_ptr<standin::PluginLibrary> plugin_;
  CodecFunctions codecs_{};
  standin::TextEncodingObject* utf8_ = nullptr;
};

}  // namespace zova_bench
