// A lean host for benchmarks: the stand-in host loads and enters the plug-in, but the string services the
// codecs call on every run are answered by plain ones that keep no record, so a run measures the codec.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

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

// Plain host string services: object and buffer in one malloc block, not filled, freed with the last reference.
standin::HostString* LeanBuildString(const char* contents, int32_t length);
void LeanLockString(standin::HostString* string);
void LeanUnlockString(standin::HostString* string);
void LeanSetStringEncoding(standin::HostString* string, uint32_t encoding);

// The plug-in, loaded once per process and entered by a stand-in host whose string services are the lean ones.
class LeanHost {
 public:
  static LeanHost& Get();  // aborts with a message when the plug-in cannot be loaded

  const CodecFunctions& codecs() const { return codecs_; }
  standin::PluginLibrary& plugin() { return *plugin_; }
  standin::TextEncodingObject* utf8() { return utf8_; }

  // A host string with these bytes and one reference, the caller's.
  standin::HostString* NewString(std::string_view bytes) {
    return LeanBuildString(bytes.data(), int32_t(bytes.size()));
  }

 private:
  LeanHost();
  standin::Host host_;
  std::unique_ptr<standin::PluginLibrary> plugin_;
  CodecFunctions codecs_{};
  standin::TextEncodingObject* utf8_ = nullptr;
};

}  // namespace zova_bench
