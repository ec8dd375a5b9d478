// The stand-in host: answers a plug-in's resolver, serves strings, registration and DefineEncoding, and keeps a
// record of every lookup and service call so that tests can check what a plug-in asked for and did.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "standin/declaration.h"
#include "standin/host_string.h"

namespace standin {

// The resolver's type: key text in, service address or nil out.
using Resolver = void* (*)(const char* key);

// A host-language TextEncoding object; plug-ins only pass its address on.
struct TextEncodingObject {
  uint32_t magic;  // kTextEncodingMagic
  uint32_t value;  // the text-encoding value it stands for
};
inline constexpr uint32_t kTextEncodingMagic = 0x5A544543;  // "ZTEC"

// The method record as the host reads it: 16 bytes.
struct MethodRecord {
  const void* function;
  uint32_t reserved;
  const char* declaration;
  uint32_t flags;
};

// One record handed to "PluginRegisterMethod": its address, its words at the time, and its parsed declaration.
struct Registration {
  const MethodRecord* address;
  MethodRecord record;
  std::string declarationText;
  std::optional<Declaration> declaration;  // nullopt when the text does not parse (see parseError)
  std::string parseError;
};

// One call of a host service, words as the service received them.
struct ServiceCall {
  std::string service;          // the key it was looked up under, or "DefineEncoding"
  std::vector<uint32_t> words;  // its arguments, one 32-bit word each (a double takes two)
  uint32_t result = 0;          // its 32-bit result, 0 for none
};

// A problem the host noticed in how a plug-in used it (an unlock too many, a handle that is no string, ...).
struct Misuse {
  std::string service;
  std::string what;
};

// What came of the plug-in's requests for new strings ("ZOVABuildString"), counted even when calls are not
// recorded, so that a nil result can be explained.
struct StringRequests {
  size_t asked = 0;            // requests made
  size_t refused = 0;          // of them, the ones answered with nil: a negative length, or no memory for it
  int32_t lastRefusedLength = 0;
};

// The declaration the host finds its DefineEncoding method by.
inline constexpr char kDefineEncodingDeclaration[] = "DefineEncoding( s as String, enc as TextEncoding ) as String";

// An argument for a registered function, as a script would pass it.
struct Argument {
  enum class Kind { kNil, kString, kInteger, kTextEncoding } kind = Kind::kNil;
  HostString* string = nullptr;
  int32_t integer = 0;
  TextEncodingObject* encoding = nullptr;

  static Argument Nil() { return {}; }
  static Argument Of(HostString* s) { return {Kind::kString, s, 0, nullptr}; }
  static Argument Of(int32_t i) { return {Kind::kInteger, nullptr, i, nullptr}; }
  static Argument Of(TextEncodingObject* e) { return {Kind::kTextEncoding, nullptr, 0, e}; }
};

// Every service and every record of a host may be used from several threads at once: one lock guards them. The
// settings (which keys are answered, the string layout) are for the thread that sets up the host, before calls.
class Host {
 public:
  explicit Host(StringLayout layout = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The resolver to hand to a plug-in's entry point. It serves the newest living Host.
  static Resolver resolver();
  static Host* Current();

  // ---- Which keys the resolver answers. By default: every service this host offers.
  void Unanswer(std::string_view key);             // the resolver gives nil for it from now on
  void AnswerOnly(const std::set<std::string>& keys);  // nil for every other key
  void Answer(std::string key, void* service);     // adds or replaces a service
  void AnswerAgain(std::string_view key);          // undoes Unanswer / AnswerOnly for one key
  bool Answers(std::string_view key) const;
  void* ServiceFor(std::string_view key) const;    // what the resolver would give, nil included
  // The resolver waits this long before each answer, outside the host's lock: long enough, and calls made on
  // several threads at once are all inside their first lookups together.
  void SetLookupDelay(std::chrono::microseconds delay) { lookupDelay_ = delay; }
  // Each lookup of `key` waits, before its answer, until `callers` lookups of it have arrived or `bound` has
  // passed since the first: callers that race to a first lookup are then certain to be inside it together,
  // however the machine schedules them.
  void SetLookupMeeting(std::string key, int callers, std::chrono::milliseconds bound);

  // ---- What the plug-in asked and did. Lookups and service calls are recorded unless turned off, which
  // leaves only the string requests' counts and the misuses.
  void SetRecording(bool on) { recording_ = on; }
  const StringRequests& stringRequests() const { return stringRequests_; }
  const std::vector<std::string>& lookups() const { return lookups_; }
  const std::vector<ServiceCall>& calls() const { return calls_; }
  const std::vector<Misuse>& misuses() const { return misuses_; }
  size_t LookupCount(std::string_view key) const;
  size_t CallCount(std::string_view service) const;
  std::vector<std::string> CallSequence() const;  // the services called, in order
  void ClearRecord();                              // forgets lookups, calls, misuses and string requests
  void RecordCall(ServiceCall call);               // for services added by tests
  void RecordMisuse(std::string service, std::string what);

  // Versions announced through "RegisterPluginVersion", in order.
  const std::vector<int>& announcedVersions() const { return announcedVersions_; }
  // Records handed to "PluginRegisterMethod", in order.
  const std::vector<Registration>& registrations() const { return registrations_; }
  // The registered function of that name (case-insensitive, as the host language is); the last one wins.
  const Registration* FindFunction(std::string_view name) const;

  // ---- Strings. A string made here holds one reference, the test's.
  HostString* NewString(std::string_view bytes, uint32_t encoding = kNoEncoding);
  // A string of `length` zero bytes, never sentinel-filled, for the caller to fill in place before it hands
  // the string on; nil when there is no memory for it. Its pages are fresh: none is touched until written.
  HostString* NewBlankString(int32_t length);
  // Cuts a string the caller is still filling down to its first `length` bytes (no more than it has).
  static void ShortenString(HostString* string, int32_t length);
  void SetStringLayout(StringLayout layout) { layout_ = layout; }
  const StringLayout& stringLayout() const { return layout_; }
  bool IsString(const void* handle) const;  // a living or released string of this host
  size_t StringCount() const { return strings_.size(); }  // every string made so far
  std::vector<HostString*> StringsSince(size_t mark) const;  // strings made after StringCount() was `mark`
  // Drops one reference, as the plug-in's "ZOVAUnlockString" does; for tests that own a result.
  void Release(HostString* string);
  // Strict-lock mode for a borrowed guarded string: its text pages close now and open, read-only, only while
  // its count is above what its owners hold now, that is from a plug-in's lock to the matching unlock. False
  // for a string without guard pages.
  bool CloseUntilLocked(HostString* string);
  // Ends strict-lock mode: the text is readable and writable again for as long as the string lives.
  void EndStrictLock(HostString* string);
  // The strings of this host, in the order made, and the host that was current before this one.
  const std::vector<HostString*>& strings() const { return strings_; }
  const Host* previous() const { return previous_; }

  // ---- Text encodings and the host language's DefineEncoding.
  TextEncodingObject* NewTextEncoding(uint32_t value);
  // DefineEncoding(s, enc): a new string with the bytes of s and the value of enc (none for nil).
  HostString* DefineEncoding(HostString* text, TextEncodingObject* encoding);
  // With this on, DefineEncoding gives back s itself, tagged and with one more reference, when s is one the
  // plug-in made and still holds the only reference to: no one else can see the tag change, and a decoded
  // result is not copied.
  void SetRetagInPlace(bool on) { retagInPlace_ = on; }

  // ---- Calling registered functions as the host does: arguments for the declaration's parameters in order,
  // defaults applied for those left out. Nullopt, with a reason, when the arguments do not fit the declaration.
  std::optional<HostString*> Call(const Registration& function, std::vector<Argument> arguments,
                                  std::string* error = nullptr);
  std::optional<HostString*> Call(std::string_view name, std::vector<Argument> arguments,
                                  std::string* error = nullptr);

  // The services of this host, keyed as the resolver knows them (tests may call them directly).
  static const std::map<std::string, void*, std::less<>>& BuiltInServices();

  // Services may be given extra ones by other parts of the stand-in (see AddBuiltInService).
  static void AddBuiltInService(std::string key, void* service);

  // ---- Internal: the built-in services reach their host through these.
  void* Lookup(const char* key);
  HostString* BuildString(const char* contents, int32_t length);
  void LockString(HostString* string);
  void UnlockString(HostString* string);
  void SetStringEncoding(HostString* string, uint32_t encoding);
  void* LoadGlobalMethod(const char* scope, const char* declaration);
  void RegisterMethod(const MethodRecord* record);
  void AnnounceVersion(int version);
  bool CheckString(std::string_view service, const void* handle);

 private:
  HostString* Track(HostString* string);

  mutable std::recursive_mutex mutex_;
  std::chrono::microseconds lookupDelay_{0};
  struct LookupMeeting;  // made only for a host that meets, so that no other host carries its primitives
  std::unique_ptr<LookupMeeting> meeting_;
  void MeetAt(std::string_view key);
  StringLayout layout_;
  bool recording_ = true;
  bool retagInPlace_ = false;
  StringRequests stringRequests_;
  Host* previous_;
  std::map<std::string, void*, std::less<>> extraServices_;
  std::set<std::string, std::less<>> unanswered_;
  std::optional<std::set<std::string, std::less<>>> answeredOnly_;
  std::vector<std::string> lookups_;
  std::vector<ServiceCall> calls_;
  std::vector<Misuse> misuses_;
  std::vector<int> announcedVersions_;
  std::vector<Registration> registrations_;
  std::vector<HostString*> strings_;
  std::set<const void*> stringSet_;
  std::vector<std::unique_ptr<TextEncodingObject>> encodings_;
};

}  // namespace standin
