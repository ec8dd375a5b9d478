// The benchmarks' lean host: plain string services answered in place of the stand-in's recording ones.
#include "bench/lean_host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bench/plugin_copy.h"

namespace zova_bench {
namespace {

using standin::HostString;
using standin::TextEncodingObject;

static_assert(sizeof(HostString) + 1 <= kHeaderBytes, "a placed block's header holds the object and the prefix byte");

// The host-language DefineEncoding as a host may do it: it tags the very string it is given and hands it back
// with one more reference, the receiver's. TagDecodedText then drops the reference the decoder made it with, so
// the string leaves the call with one reference, and a decoder's figure counts its decoding and no copy.
HostString* LeanDefineEncoding(HostString* text, TextEncodingObject* encoding) {
  text->encoding = encoding != nullptr ? encoding->value : standin::kNoEncoding;
  ++text->refCount;
  return text;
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

// Freed string blocks kept for the next strings, as a host's string pool keeps them: a call's result then
// lands in the block of the last call's result, already mapped and in cache as far as it fits, and costs no
// allocator work. A spare serves a request it fits that is at least half its size (or within a page of it),
// so a small string never holds on to a large block. A benchmark has one result in flight at a time; eight
// spares also keep the blocks of the last few benchmarks' results, the oldest going first.
struct SpareBlock {
  unsigned char* text;
  size_t capacity;  // bytes from `text` on
};
constexpr size_t kMaxSpares = 8;
SpareBlock gSpares[kMaxSpares];
size_t gSpareCount = 0;

bool Serves(const SpareBlock& spare, size_t bytes, Placement placement) {
  return reinterpret_cast<uintptr_t>(spare.text) % kPageBytes == PageOffset(placement) && spare.capacity >= bytes &&
         spare.capacity <= 2 * bytes + kPageBytes;
}

SpareBlock TakeBlock(size_t bytes, Placement placement) {
  for (size_t i = gSpareCount; i-- > 0;) {
    if (!Serves(gSpares[i], bytes, placement)) continue;
    const SpareBlock spare = gSpares[i];
    for (size_t j = i + 1; j < gSpareCount; ++j) gSpares[j - 1] = gSpares[j];
    --gSpareCount;
    return spare;
  }
  return {AllocatePlaced(bytes, placement), bytes};
}

void KeepBlock(SpareBlock block) {
  if (gSpareCount == kMaxSpares) {
    FreePlaced(gSpares[0].text);
    for (size_t j = 1; j < gSpareCount; ++j) gSpares[j - 1] = gSpares[j];
    --gSpareCount;
  }
  gSpares[gSpareCount++] = block;
}

}  // namespace

HostString* NewPlacedString(const char* contents, int32_t length, Placement placement) {
  if (length < 0) return nullptr;
  // The text and the byte that ends it from the placed address on; the length-prefix byte right before the
  // text, and the object at the start of the header.
  const SpareBlock block = TakeBlock(size_t(length) + 1, placement);
  unsigned char* text = block.text;
  if (text == nullptr) return nullptr;
  auto* string = new (text - kHeaderBytes) HostString{};
  string->magic = standin::kStringMagic;
  string->buffer = text - 1;
  string->refCount = 1;
  string->byteLength = length;
  string->encoding = standin::kNoEncoding;
  string->mapping = text;
  string->mappingBytes = block.capacity;
  string->buffer[0] = static_cast<unsigned char>(length > 255 ? 255 : length);
  if (contents != nullptr) std::memcpy(text, contents, size_t(length));
  text[length] = 0;
  return string;
}

HostString* LeanBuildString(const char* contents, int32_t length) {
  return NewPlacedString(contents, length, Placement::kOutput);
}

HostString* NewStringOver(char* text, int32_t length) {
  auto* string = new HostString{};
  string->magic = standin::kStringMagic;
  string->buffer = reinterpret_cast<unsigned char*>(text) - 1;
  string->refCount = 1;
  string->byteLength = length;
  string->encoding = standin::kNoEncoding;
  string->buffer[0] = static_cast<unsigned char>(length > 255 ? 255 : length);
  return string;  // no mapping: the text is not the host's to keep
}

void LeanLockString(HostString* string) { ++string->refCount; }

void LeanUnlockString(HostString* string) {
  if (--string->refCount != 0) return;
  if (string->mapping == nullptr) {
    delete string;
  } else {
    KeepBlock({static_cast<unsigned char*>(string->mapping), string->mappingBytes});
  }
}

void LeanSetStringEncoding(HostString* string, uint32_t encoding) { string->encoding = encoding; }

const LeanServices& LeanHostServices() {
  static const LeanServices services = {&LeanBuildString, &LeanLockString, &LeanUnlockString, &LeanSetStringEncoding,
                                        &LeanDefineEncoding};
  return services;
}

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
  const std::string& path = ChosenPluginCopy().path;
  plugin_ = standin::PluginLibrary::Load(path.c_str(), /*freshCopy=*/false, &error);
  if (!plugin_ || !plugin_->Enter()) {
    std::fprintf(stderr, "cannot load the plug-in %s: %s\n", path.c_str(), error.c_str());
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
