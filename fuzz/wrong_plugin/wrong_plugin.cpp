// The shipped plug-in with one fault put in on purpose, for showing that the fuzz checks catch it: this shared
// object loads the shipped one, enters it through a resolver of its own, and registers a wrapper in place of the
// function it makes wrong. The wrapper rewrites that function's input or output by the fault and calls the
// shipped function.
// ZOVA_WRONG_WAY picks the fault:
//   1  DecodeQuotedPrintable takes lowercase hex digits ("=3d" gives "=")
//   2  DecodeURLComponent turns "+" into a space
//   3  EncodeQuotedPrintable escapes an input CR LF ("=0D=0A") instead of keeping it as a line break
//   4  EncodeBase64 and DecodeBase64 have "+" and "/" swapped
// Test-only: never installed, and nothing of it is in the shipped plug-in's sources.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/zova_types.h"

namespace {

// The host's string as the plug-in reads it (words 1 and 3), and the method record it registers.
using HostString = ZOVAstringStruct;
using MethodRecord = ZOVAmethodDefinition;
using Resolver = void* (*)(const char* key);
using Encoder = HostString* (*)(HostString*);
using Base64Encoder = HostString* (*)(HostString*, int32_t);
using Decoder = HostString* (*)(HostString*, void*);

constexpr uint32_t kUSASCII = 0x0600;

Resolver gHostResolver = nullptr;
const void* gShippedFunction = nullptr;   // the shipped function behind the wrapper
[[maybe_unused]] const void* gShippedFunction2 = nullptr;  // way 4 wraps two functions
MethodRecord gWrapped[2];

template <typename F> F Service(const char* key) { return reinterpret_cast<F>(gHostResolver(key)); }
// A record's function (a pointer to code, which a record keeps const) as the function type it has.
template <typename F> F As(const void* function) { return reinterpret_cast<F>(const_cast<void*>(function)); }

std::string TextOf(HostString* s) { return {reinterpret_cast<const char*>(s->buffer + 1), size_t(s->byteLength)}; }

// A new host string with these bytes; the caller holds its one reference.
HostString* NewString(std::string_view bytes) {
  HostString* s = Service<HostString* (*)(const char*, int32_t)>("ZOVABuildString")(nullptr, int32_t(bytes.size()));
  std::memcpy(s->buffer + 1, bytes.data(), bytes.size());
  return s;
}
void Lock(HostString* s) { Service<void (*)(HostString*)>("ZOVALockString")(s); }
void Unlock(HostString* s) { Service<void (*)(HostString*)>("ZOVAUnlockString")(s); }

// The input's bytes, read under a lock of the wrapper's own.
std::string ReadInput(HostString* data) {
  Lock(data);
  std::string bytes = TextOf(data);
  Unlock(data);
  return bytes;
}

[[maybe_unused]] bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
[[maybe_unused]] char Upper(char c) { return c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c; }

[[maybe_unused]] std::string SwapPlusAndSlash(std::string text) {
  for (char& c : text) c = c == '+' ? '/' : c == '/' ? '+' : c;
  return text;
}

// The shipped decoder fed a rewritten copy of its input.
[[maybe_unused]] HostString* DecodeRewritten(const void* shipped, HostString* data, void* encoding,
                                             std::string (*rewrite)(std::string)) {
  if (data == nullptr) return As<Decoder>(shipped)(nullptr, encoding);
  HostString* copy = NewString(rewrite(ReadInput(data)));
  HostString* result = As<Decoder>(shipped)(copy, encoding);
  Unlock(copy);
  return result;
}

// An encoder's result rewritten into a new string, tagged as the encoders tag theirs.
[[maybe_unused]] HostString* Rewritten(HostString* result, std::string (*rewrite)(std::string)) {
  if (result == nullptr) return nullptr;
  HostString* wrong = NewString(rewrite(TextOf(result)));
  Unlock(result);
  Service<void (*)(HostString*, uint32_t)>("ZOVASetStringEncoding")(wrong, kUSASCII);
  return wrong;
}

#if ZOVA_WRONG_WAY == 1
constexpr const char* kWrongFunction = "DecodeQuotedPrintable";
// Every escape's two characters in uppercase, walked as the decoder walks: "=" then CR or LF is a soft line break.
std::string UppercaseEscapes(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=' || i + 1 >= text.size() || text[i + 1] == '\r' || text[i + 1] == '\n') continue;
    if (IsHex(text[i + 1]) && i + 2 < text.size() && IsHex(text[i + 2])) {
      text[i + 1] = Upper(text[i + 1]);
      text[i + 2] = Upper(text[i + 2]);
    }
    i += 2;
  }
  return text;
}
HostString* Wrapper(HostString* data, void* encoding) {
  return DecodeRewritten(gShippedFunction, data, encoding, UppercaseEscapes);
}
#elif ZOVA_WRONG_WAY == 2
constexpr const char* kWrongFunction = "DecodeURLComponent";
std::string PlusToSpace(std::string text) {
  for (char& c : text) c = c == '+' ? ' ' : c;
  return text;
}
HostString* Wrapper(HostString* data, void* encoding) {
  return DecodeRewritten(gShippedFunction, data, encoding, PlusToSpace);
}
#elif ZOVA_WRONG_WAY == 3
constexpr const char* kWrongFunction = "EncodeQuotedPrintable";
// Each CR LF that is a line break of the input (not the end of a soft line break) escaped instead.
std::string EscapeLineBreaks(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' && (i == 0 || text[i - 1] != '=')) {
      out += "=0D=0A";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
HostString* Wrapper(HostString* data) {
  return Rewritten(As<Encoder>(gShippedFunction)(data), EscapeLineBreaks);
}
#elif ZOVA_WRONG_WAY == 4
constexpr const char* kWrongFunction = "EncodeBase64";
constexpr const char* kWrongFunction2 = "DecodeBase64";
HostString* Wrapper(HostString* data, int32_t lineWrap) {
  return Rewritten(As<Base64Encoder>(gShippedFunction)(data, lineWrap), SwapPlusAndSlash);
}
HostString* Wrapper2(HostString* data, void* encoding) {
  return DecodeRewritten(gShippedFunction2, data, encoding, SwapPlusAndSlash);
}
#else
#error "ZOVA_WRONG_WAY must be 1 to 4"
#endif

bool Declares(const MethodRecord* record, const char* name) {
  const size_t length = std::strlen(name);
  return std::strncmp(record->declaration, name, length) == 0 && record->declaration[length] == '(';
}

// The shipped plug-in's registrations, with the wrapped function's record replaced.
void Register(MethodRecord* record) {
  auto hostRegister = Service<void (*)(MethodRecord*)>("PluginRegisterMethod");
  if (hostRegister == nullptr) return;
  if (Declares(record, kWrongFunction)) {
    gShippedFunction = record->function;
    gWrapped[0] = *record;
    gWrapped[0].function = reinterpret_cast<const void*>(&Wrapper);
    record = &gWrapped[0];
  }
#if ZOVA_WRONG_WAY == 4
  if (Declares(record, kWrongFunction2)) {
    gShippedFunction2 = record->function;
    gWrapped[1] = *record;
    gWrapped[1].function = reinterpret_cast<const void*>(&Wrapper2);
    record = &gWrapped[1];
  }
#endif
  hostRegister(record);
}

void* ResolveForShippedPlugin(const char* key) {
  if (std::strcmp(key, "PluginRegisterMethod") == 0) return reinterpret_cast<void*>(&Register);
  return gHostResolver(key);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ZOVAPluginMain(Resolver resolver) {
  gHostResolver = resolver;
  static void* shipped = [] {
    const char* path = std::getenv("ZOVA_SHIPPED_PLUGIN");
    void* handle = dlopen(path != nullptr && *path != '\0' ? path : ZOVA_SHIPPED_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) std::fprintf(stderr, "wrong plug-in: %s\n", dlerror());
    return handle;
  }();
  if (shipped == nullptr) std::abort();
  reinterpret_cast<void (*)(Resolver)>(dlsym(shipped, "ZOVAPluginMain"))(&ResolveForShippedPlugin);
}
