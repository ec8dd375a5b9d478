// The benchmarks' lean host: plain string services answered in place of the stand-in's recording ones.
#include "bench/lean_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace zova_bench {
namespace {

using standin::HostString;
using standin::TextEncodingObject;

// The host-language DefineEncoding, as a host would do it: a new string with the same bytes and the encoding.
HostString* LeanDefineEncoding(HostString* text, TextEncodingObject* encoding) {
  HostString* result = LeanBuildString(reinterpret_cast<const char*>(text->buffer + 1), text->byteLength);
  if (result != nullptr) result->encoding = encoding != nullptr ? encoding->value : standin::kNoEncoding;
  return result;
}

void* LeanLoadGlobalMethod(const char* scope, const char* declaration) {
  if (scope == nullptr && declaration != nullptr && std::strcmp(declaration, standin::kDefineEncodingDeclaration) == 0) {
    return reinterpret_cast<void*>(&LeanDefineEncoding);
  }
  return nullptr;
}

template <typename F> F Registered(const standin::Host& host, const char* name) {
  const standin::Registration* registration = host.FindFunction(name);
  if (registration == nullptr || registration->record.function == nullptr) {
    std::fprintf(stderr, "the plug-in registered no function %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(const_cast<void*>(registration->record.function));
}

}  // namespace

HostString* LeanBuildString(const char* contents, int32_t length) {
  if (length < 0) return nullptr;
  // One block: the object, then its buffer of prefix byte, text and the byte that ends it.
  const size_t bufferBytes = size_t(length) + 2;
  void* block = std::malloc(sizeof(HostString) + bufferBytes);
  if (block == nullptr) return nullptr;
  auto* string = new (block) HostString{};
  auto* buffer = static_cast<unsigned char*>(block) + sizeof(HostString);
  string->magic = standin::kStringMagic;
  string->buffer = buffer;
  string->refCount = 1;
  string->byteLength = length;
  string->encoding = standin::kNoEncoding;
  buffer[0] = static_cast<unsigned char>(length > 255 ? 255 : length);
  if (contents != nullptr) std::memcpy(buffer + 1, contents, size_t(length));
  buffer[1 + length] = 0;
  return string;
}

void LeanLockString(HostString* string) { ++string->refCount; }

void LeanUnlockString(HostString* string) {
  if (--string->refCount == 0) std::free(string);
}

void LeanSetStringEncoding(HostString* string, uint32_t encoding) { string->encoding = encoding; }

LeanHost& LeanHost::Get() {
  static LeanHost host;
  return host;
}

LeanHost::LeanHost() {
  host_.Answer("ZOVABuildString", reinterpret_cast<void*>(&LeanBuildString));
  host_.Answer("ZOVALockString", reinterpret_cast<void*>(&LeanLockString));
  host_.Answer("ZOVAUnlockString", reinterpret_cast<void*>(&LeanUnlockString));
  host_.Answer("ZOVASetStringEncoding", reinterpret_cast<void*>(&LeanSetStringEncoding));
  host_.Answer("ZOVALoadGlobalMethod", reinterpret_cast<void*>(&LeanLoadGlobalMethod));
  std::string error;
  plugin_ = standin::PluginLibrary::Load(ZOVA_PLUGIN_PATH, /*freshCopy=*/false, &error);
  if (!plugin_ || !plugin_->Enter()) {
    std::fprintf(stderr, "cannot load the plug-in %s: %s\n", ZOVA_PLUGIN_PATH, error.c_str());
    std::abort();
  }
  codecs_.encodeBase64 = Registered<decltype(codecs_.encodeBase64)>(host_, "EncodeBase64");
  codecs_.decodeBase64 = Registered<decltype(codecs_.decodeBase64)>(host_, "DecodeBase64");
  codecs_.encodeQuotedPrintable = Registered<decltype(codecs_.encodeQuotedPrintable)>(host_, "EncodeQuotedPrintable");
  codecs_.decodeQuotedPrintable = Registered<decltype(codecs_.decodeQuotedPrintable)>(host_, "DecodeQuotedPrintable");
  codecs_.encodeURLComponent = Registered<decltype(codecs_.encodeURLComponent)>(host_, "EncodeURLComponent");
  codecs_.decodeURLComponent = Registered<decltype(codecs_.decodeURLComponent)>(host_, "DecodeURLComponent");
  utf8_ = host_.NewTextEncoding(standin::kEncodingUTF8);
  host_.ClearRecord();
}

}  // namespace zova_bench
