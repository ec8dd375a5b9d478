// A plug-in of this host interface that breaks its contract on purpose, one fault per function, so that the
// tests can see zova-host check report each one; Echo, Copy and Nothing keep it, for the call tests.
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// The host's string as plug-ins read it: words 1 and 3.
struct HostString {
  uint32_t hostWord0;
  unsigned char* buffer;  // length-prefix byte, the text, one byte that ends it
  uint32_t hostWord2;
  int32_t byteLength;
};
struct MethodRecord {
  const void* function;
  uint32_t reserved;
  const char* declaration;
  uint32_t flags;
};
constexpr uint32_t kConsoleSafe = 4;

using Resolver = void* (*)(const char* key);
Resolver gResolver = nullptr;

template <typename F> F Service(const char* key) { return reinterpret_cast<F>(gResolver(key)); }

HostString* Build(int32_t length) { return Service<HostString* (*)(const char*, int32_t)>("ZOVABuildString")(nullptr, length); }
void Lock(HostString* s) { Service<void (*)(HostString*)>("ZOVALockString")(s); }
void Unlock(HostString* s) { Service<void (*)(HostString*)>("ZOVAUnlockString")(s); }
unsigned char* Text(HostString* s) { return s->buffer + 1; }
int32_t Length(HostString* s) { return s ? s->byteLength : 0; }

// A new string holding the input's bytes, the input locked and unlocked around the copy.
HostString* CopyOf(HostString* data, int32_t extra = 0) {
  Lock(data);
  HostString* copy = Build(data->byteLength + extra);
  std::memcpy(Text(copy), Text(data), size_t(data->byteLength));
  Unlock(data);
  return copy;
}

// ---- Functions that keep the contract.
HostString* Copy(HostString* data) { return data ? CopyOf(data) : nullptr; }

HostString* Echo(HostString* data, void* encoding) {
  if (data == nullptr) return nullptr;
  HostString* copy = CopyOf(data);
  using Define = HostString* (*)(HostString*, void*);
  auto define = reinterpret_cast<Define>(Service<void* (*)(const char*, const char*)>("ZOVALoadGlobalMethod")(
      nullptr, "DefineEncoding( s as String, enc as TextEncoding ) as String"));
  if (define == nullptr) return copy;
  HostString* tagged = define(copy, encoding);
  Unlock(copy);
  return tagged;
}

// Nil is a valid result: the host's nil string.
HostString* Nothing(HostString*) { return nullptr; }

// ---- Functions that break it, each in one way.
HostString* Overrun(HostString* data) {
  if (data == nullptr) return nullptr;
  HostString* copy = CopyOf(data);
  // Two bytes past the text: the byte that ends it may be written, the one after it is not the plug-in's.
  volatile unsigned char* text = Text(copy);
  for (int32_t i = 0; i <= Length(copy) + 1; ++i) text[i] = 'x';
  return copy;
}

HostString* Unwritten(HostString* data) { return data ? CopyOf(data, 1) : nullptr; }  // its last byte never written

HostString* Leak(HostString* data) {
  if (data == nullptr) return nullptr;
  Build(3);  // made and forgotten
  return CopyOf(data);
}

HostString* KeepLock(HostString* data) {
  if (data == nullptr) return nullptr;
  Lock(data);
  return CopyOf(data);
}

HostString* ExtraUnlock(HostString* data) {
  if (data == nullptr) return nullptr;
  HostString* copy = CopyOf(data);
  Unlock(data);
  return copy;
}

HostString* TwoReferences(HostString* data) {
  if (data == nullptr) return nullptr;
  HostString* copy = CopyOf(data);
  Lock(copy);
  return copy;
}

HostString* Crash(HostString* data) {
  if (data == nullptr) return nullptr;
  volatile int* nowhere = nullptr;
  *nowhere = Length(data);
  return nullptr;
}

HostString* Hang(HostString* data) {
  if (data == nullptr) return nullptr;
  for (;;) pause();
}

HostString gFake = {0, nullptr, 0, 0};
HostString* Foreign(HostString*) { return &gFake; }

HostString* Unused(HostString*) { return nullptr; }

MethodRecord gEcho = {reinterpret_cast<const void*>(&Echo), 0,
                      "Echo(data As String, encoding As TextEncoding = nil) As String", kConsoleSafe};
MethodRecord gRecords[] = {
    {reinterpret_cast<const void*>(&Copy), 0, "Copy(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Nothing), 0, "Nothing(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Overrun), 0, "Overrun(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Unwritten), 0, "Unwritten(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Leak), 0, "Leak(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&KeepLock), 0, "KeepLock(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&ExtraUnlock), 0, "ExtraUnlock(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&TwoReferences), 0, "TwoReferences(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Crash), 0, "Crash(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Hang), 0, "Hang(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Foreign), 0, "Foreign(data As String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Unused), 0, "Broken(data String) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Unused), 1, "Flagged(data As String) As String", 0x14},
    {reinterpret_cast<const void*>(&Unused), 0, "Skipped(x As Double) As String", kConsoleSafe},
    {reinterpret_cast<const void*>(&Unused), 0, "Changed(data As String) As String", kConsoleSafe},
};
constexpr size_t kRecords = sizeof gRecords / sizeof gRecords[0];

}  // namespace

extern "C" __attribute__((visibility("default"))) void ZOVAPluginMain(Resolver resolver) {
  gResolver = resolver;
  auto registerMethod = Service<void (*)(MethodRecord*)>("PluginRegisterMethod");
  registerMethod(&gEcho);
  // Announced late, after a registration.
  Service<void (*)(int)>("RegisterPluginVersion")(3);
  for (size_t i = 0; i < kRecords; ++i) registerMethod(&gRecords[i]);
  gRecords[kRecords - 1].flags = 0;  // changed behind the host's back
}
