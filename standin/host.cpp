// The stand-in host's resolver, its built-in services, and calling registered functions by declaration.
#include "standin/host.h"

#include <pthread.h>
#include <time.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

namespace standin {
namespace {

// Top of a stack of living hosts, linked through previous_. The services are plain functions with
// no context argument, so this pointer is how they find their host. It is read without a lock, so
// create and destroy hosts only while no other thread is inside a service.
Host* gCurrent = nullptr;

std::map<std::string, void*, std::less<>>& ServiceTable();

// Keeps the low 32 bits of an address, the form in which calls are recorded and arguments passed.
// That loses nothing only where pointers are 32 bits wide.
uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// ---- Built-in services, cdecl functions with the parameters plug-ins pass. Each serves the current host.
void* ServeLoadGlobalMethod(const char* scope, const char* declaration) {
  // With no living host every service here does nothing and gives nil, so a plug-in that calls
  // late gets a null result instead of reaching a destroyed host.
  return gCurrent ? gCurrent->LoadGlobalMethod(scope, declaration) : nullptr;
}
HostString* ServeBuildString(const char* contents, int32_t length) {
  return gCurrent ? gCurrent->BuildString(contents, length) : nullptr;
}
void ServeLockString(HostString* string) {
  if (gCurrent) gCurrent->LockString(string);
}
void ServeUnlockString(HostString* string) {
  if (gCurrent) gCurrent->UnlockString(string);
}
void ServeSetStringEncoding(HostString* string, uint32_t encoding) {
  if (gCurrent) gCurrent->SetStringEncoding(string, encoding);
}
void ServeRegisterMethod(const MethodRecord* record) {
  if (gCurrent) gCurrent->RegisterMethod(record);
}
void ServeRegisterPluginVersion(int version) {
  if (gCurrent) gCurrent->AnnounceVersion(version);
}
// Has no entry in the table below: a plug-in gets this address from LoadGlobalMethod, by
// declaration instead of by key.
HostString* ServeDefineEncoding(HostString* text, TextEncodingObject* encoding) {
  return gCurrent ? gCurrent->DefineEncoding(text, encoding) : nullptr;
}

std::map<std::string, void*, std::less<>>& ServiceTable() {
  // Built on first use, so AddBuiltInService works even from another file's static initializer.
  // All hosts share the one table, and what is added stays for the life of the process. The
  // std::less<> comparator lets find take a string_view without building a std::string.
  static std::map<std::string, void*, std::less<>> table = {
      {"RegisterPluginVersion", reinterpret_cast<void*>(&ServeRegisterPluginVersion)},
      {"PluginRegisterMethod", reinterpret_cast<void*>(&ServeRegisterMethod)},
      {"ZOVABuildString", reinterpret_cast<void*>(&ServeBuildString)},
      {"ZOVALockString", reinterpret_cast<void*>(&ServeLockString)},
      {"ZOVAUnlockString", reinterpret_cast<void*>(&ServeUnlockString)},
      {"ZOVASetStringEncoding", reinterpret_cast<void*>(&ServeSetStringEncoding)},
      {"ZOVALoadGlobalMethod", reinterpret_cast<void*>(&ServeLoadGlobalMethod)},
  };
  return table;
}

void* ServeResolve(const char* key) { return gCurrent ? gCurrent->Lookup(key) : nullptr; }

// The whole text must be one decimal number that fits: "-5" passes, while "12x", "+5", the empty
// text and "2147483648" fail. After a failure *value may still have changed, as "12x" leaves 12 in
// it, so use it only when this returns true.
bool ParseInteger(std::string_view text, int32_t* value) {
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return status == std::errc() && end == text.data() + text.size();
}

}  // namespace

// The pthread primitives themselves, initialised and destroyed by their own calls: race detectors such as DRD
// take a std::condition_variable, which libstdc++ sets up without pthread_cond_init, for no condition variable.
struct Host::LookupMeeting {
  LookupMeeting(std::string meetingKey, int meetingCallers, std::chrono::milliseconds meetingBound)
      : key(std::move(meetingKey)), callers(meetingCallers), bound(meetingBound) {
    pthread_mutex_init(&mutex, nullptr);
    pthread_condattr_t clock;
    pthread_condattr_init(&clock);
    pthread_condattr_setclock(&clock, CLOCK_MONOTONIC);
    pthread_cond_init(&allHere, &clock);
    pthread_condattr_destroy(&clock);
  }
  ~LookupMeeting() {
    pthread_cond_destroy(&allHere);
    pthread_mutex_destroy(&mutex);
  }
  LookupMeeting(const LookupMeeting&) = delete;
  LookupMeeting& operator=(const LookupMeeting&) = delete;

  const std::string key;
  const int callers;
  const std::chrono::milliseconds bound;
  int arrived = 0;
  timespec deadline{};  // on CLOCK_MONOTONIC, set by the first to arrive
  pthread_mutex_t mutex;
  pthread_cond_t allHere;
};

// previous_ takes the old gCurrent in the initializer list, before the body replaces it; that
// order is what links the stack.
Host::Host(StringLayout layout) : layout_(layout), previous_(gCurrent) { gCurrent = this; }

Host::~Host() {
  // Destroy hosts newest first. Only the current host puts its predecessor back; an older one that
  // goes early leaves the newer host's previous_ pointing at it.
  if (gCurrent == this) gCurrent = previous_;
  // Released strings are freed here too, not at their last unlock, so a handle stays readable for
  // checks until its host goes.
  for (HostString* string : strings_) DestroyString(string);
}

Resolver Host::resolver() { return &ServeResolve; }
Host* Host::Current() { return gCurrent; }

const std::map<std::string, void*, std::less<>>& Host::BuiltInServices() { return ServiceTable(); }
// Replaces an entry of the same key for every host, present and future. To change one host alone,
// use Answer.
void Host::AddBuiltInService(std::string key, void* service) { ServiceTable()[std::move(key)] = service; }

// ---- Answered keys
void Host::Unanswer(std::string_view key) { unanswered_.insert(std::string(key)); }
void Host::AnswerOnly(const std::set<std::string>& keys) {
  // Discards the set of an earlier AnswerOnly. Clearing unanswered_ lets a key in the new set be
  // answered even if Unanswer had named it before. An empty set leaves the resolver answering
  // nothing.
  answeredOnly_.emplace(keys.begin(), keys.end());
  unanswered_.clear();
}
void Host::Answer(std::string key, void* service) {
  // Lifts both kinds of block first, since ServiceFor tests them before it looks at
  // extraServices_. The key is moved from last because the two steps before still read it.
  unanswered_.erase(key);
  if (answeredOnly_) answeredOnly_->insert(key);
  extraServices_[std::move(key)] = service;
}
void Host::AnswerAgain(std::string_view key) {
  // Only removes the blocks: a key that has no service still gives nil afterwards.
  if (auto it = unanswered_.find(key); it != unanswered_.end()) unanswered_.erase(it);
  if (answeredOnly_) answeredOnly_->insert(std::string(key));
}
bool Host::Answers(std::string_view key) const { return ServiceFor(key) != nullptr; }

void* Host::ServiceFor(std::string_view key) const {
  // The order sets the precedence: a block beats any service, and this host's extra services beat
  // the shared table, so Answer can replace a built-in here without touching other hosts.
  if (unanswered_.count(key) != 0) return nullptr;
  if (answeredOnly_ && answeredOnly_->count(key) == 0) return nullptr;
  if (auto it = extraServices_.find(key); it != extraServices_.end()) return it->second;
  const auto& table = ServiceTable();
  if (auto it = table.find(key); it != table.end()) return it->second;
  return nullptr;
}

void* Host::Lookup(const char* key) {
  if (key == nullptr) {
    RecordMisuse("resolver", "asked with a nil key");
    return nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (recording_) lookups_.emplace_back(key);
  }
  if (lookupDelay_.count() > 0) std::this_thread::sleep_for(lookupDelay_);
  MeetAt(key);
  return ServiceFor(key);
}

// Set before the threads that meet are started, which orders it before their lookups.
void Host::SetLookupMeeting(std::string key, int callers, std::chrono::milliseconds bound) {
  meeting_ = std::make_unique<LookupMeeting>(std::move(key), callers, bound);
}

void Host::MeetAt(std::string_view key) {
  if (!meeting_ || key != meeting_->key) return;
  LookupMeeting& meeting = *meeting_;
  pthread_mutex_lock(&meeting.mutex);
  if (meeting.arrived++ == 0) {
    clock_gettime(CLOCK_MONOTONIC, &meeting.deadline);
    const auto bound = std::chrono::duration_cast<std::chrono::nanoseconds>(meeting.bound).count();
    const long long nanoseconds = meeting.deadline.tv_nsec + bound % 1000000000;
    meeting.deadline.tv_sec += time_t(bound / 1000000000 + nanoseconds / 1000000000);
    meeting.deadline.tv_nsec = long(nanoseconds % 1000000000);
  }
  pthread_cond_broadcast(&meeting.allHere);
  while (meeting.arrived < meeting.callers) {
    if (pthread_cond_timedwait(&meeting.allHere, &meeting.mutex, &meeting.deadline) == ETIMEDOUT) break;
  }
  pthread_mutex_unlock(&meeting.mutex);
}

// ---- Record
size_t Host::LookupCount(std::string_view key) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  size_t count = 0;
  for (const auto& k : lookups_) count += (k == key);
  return count;
}
size_t Host::CallCount(std::string_view service) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  size_t count = 0;
  for (const auto& c : calls_) count += (c.service == service);
  return count;
}
std::vector<std::string> Host::CallSequence() const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  std::vector<std::string> sequence;
  for (const auto& c : calls_) sequence.push_back(c.service);
  return sequence;
}
void Host::ClearRecord() {
  // Registrations, announced versions and strings are kept, so functions can still be called and
  // StringCount() marks stay valid.
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  lookups_.clear();
  calls_.clear();
  misuses_.clear();
  stringRequests_ = {};
}
void Host::RecordCall(ServiceCall call) {
  // Services call this with the lock already held, which is why the mutex must be recursive.
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (recording_) calls_.push_back(std::move(call));
}
void Host::RecordMisuse(std::string service, std::string what) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  misuses_.push_back({std::move(service), std::move(what)});
}

const Registration* Host::FindFunction(std::string_view name) const {
  // Walks from the newest back. A record whose declaration did not parse is skipped, so an older
  // one of that name can still be found. The pointer leads into the vector, so the next
  // registration may invalidate it.
  for (auto it = registrations_.rbegin(); it != registrations_.rend(); ++it) {
    if (it->declaration && SameName(it->declaration->name, name)) return &*it;
  }
  return nullptr;
}

// ---- Strings
HostString* Host::Track(HostString* string) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // The vector keeps the order of making and the set makes IsString quick; both must hold the same
  // strings. A failed allocation passes through as nil and is not entered.
  if (string != nullptr) {
    strings_.push_back(string);
    stringSet_.insert(string);
  }
  return string;
}

HostString* Host::NewString(std::string_view bytes, uint32_t encoding) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // The serial is the string's place in strings_, counted from 1. The lock must span reading the
  // size and the entry in Track, or two threads could give out the same serial; a failed
  // allocation uses none up.
  HostString* string = Track(AllocateString(bytes.data(), int32_t(bytes.size()), layout_, uint32_t(strings_.size() + 1)));
  if (string != nullptr) string->encoding = encoding;
  return string;
}

HostString* Host::NewBlankString(int32_t length) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  StringLayout blank = layout_;
  // Null contents would otherwise be filled with the sentinel. The change is made on a copy, so
  // the host's layout stays as it was.
  blank.sentinelFill = false;
  return Track(AllocateString(nullptr, length, blank, uint32_t(strings_.size() + 1)));
}

void Host::ShortenString(HostString* string, int32_t length) {
  // Does nothing for a negative length or one that would not shorten. Cutting 300 bytes to 10 sets
  // the prefix byte from 255 to 10 and writes the ending zero at buffer[11]. The buffer does not
  // move, so the shortened text no longer ends where the allocation does.
  if (length < 0 || length >= string->byteLength) return;
  string->byteLength = length;
  string->buffer[0] = static_cast<unsigned char>(length > 255 ? 255 : length);
  string->buffer[1 + length] = 0;
}

bool Host::IsString(const void* handle) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return stringSet_.count(handle) != 0;
}

std::vector<HostString*> Host::StringsSince(size_t mark) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // The mark is capped, so one beyond the end gives an empty list instead of an iterator past it.
  return {strings_.begin() + std::min(mark, strings_.size()), strings_.end()};
}

bool Host::CheckString(std::string_view service, const void* handle) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (handle == nullptr) {
    RecordMisuse(std::string(service), "given a nil string");
    return false;
  }
  // This must come before the count is read: an unknown address may not be readable at all. The
  // count of a released string can be read, because it lies in the HostString object and not in
  // the closed text pages.
  if (!IsString(handle)) {
    RecordMisuse(std::string(service), "given an address that is no string of this host");
    return false;
  }
  if (static_cast<const HostString*>(handle)->refCount <= 0) {
    RecordMisuse(std::string(service), "given a string that was already released");
    return false;
  }
  return true;
}

HostString* Host::BuildString(const char* contents, int32_t length) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  HostString* string = nullptr;
  if (length >= 0) {
    string = Track(AllocateString(contents, length, layout_, uint32_t(strings_.size() + 1)));
    // DefineEncoding looks at this mark to decide whether it may retag the string in place.
    if (string != nullptr) string->madeByPlugin = true;
  } else {
    RecordMisuse("ZOVABuildString", "asked for a negative length " + std::to_string(length));
  }
  ++stringRequests_.asked;
  if (string == nullptr) {
    ++stringRequests_.refused;
    stringRequests_.lastRefusedLength = length;
  }
  // Recorded last, when the result is known; a refused request appears with result 0. The words
  // hold the address of the contents, not a copy of the text.
  RecordCall({"ZOVABuildString", {Word(contents), uint32_t(length)}, Word(string)});
  return string;
}

void Host::LockString(HostString* string) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // Recorded before the check, so a lock on a bad handle shows up both as a call and as a misuse.
  RecordCall({"ZOVALockString", {Word(string)}, 0});
  if (CheckString("ZOVALockString", string)) {
    ++string->refCount;
    UpdateTextAccess(string);
  }
}

void Host::UnlockString(HostString* string) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  RecordCall({"ZOVAUnlockString", {Word(string)}, 0});
  if (CheckString("ZOVAUnlockString", string)) Release(string);
}

void Host::Release(HostString* string) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // A released string's buffer is gone as far as anyone may know: any later touch faults.
  --string->refCount;
  // Without strict-lock mode the pages close when the count reaches 0; in that mode they close as
  // soon as it falls back to openAbove. Nothing here checks the handle, so the caller must own a
  // reference.
  UpdateTextAccess(string);
}

bool Host::CloseUntilLocked(HostString* string) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (!string->guarded || string->refCount <= 0) return false;
  // With one owner, openAbove becomes 1 and the pages close, since 1 is not above 1. A plug-in's
  // lock makes the count 2 and opens them for reading; its unlock brings back 1 and closes them.
  string->openAbove = string->refCount;
  UpdateTextAccess(string);
  return true;
}

void Host::EndStrictLock(HostString* string) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // A string whose count is already 0 stays closed, as 0 is not above 0.
  string->openAbove = 0;
  UpdateTextAccess(string);
}

void Host::SetStringEncoding(HostString* string, uint32_t encoding) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  RecordCall({"ZOVASetStringEncoding", {Word(string), encoding}, 0});
  if (CheckString("ZOVASetStringEncoding", string)) string->encoding = encoding;
}

void* Host::LoadGlobalMethod(const char* scope, const char* declaration) {
  void* method = nullptr;
  // The text must match to the last space and letter case, and the scope must be nil. Anything
  // else gives nil, which is recorded as the result.
  if (declaration != nullptr && std::strcmp(declaration, kDefineEncodingDeclaration) == 0 && scope == nullptr) {
    method = reinterpret_cast<void*>(&ServeDefineEncoding);
  }
  RecordCall({"ZOVALoadGlobalMethod", {Word(scope), Word(declaration)}, Word(method)});
  return method;
}

void Host::RegisterMethod(const MethodRecord* record) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  RecordCall({"PluginRegisterMethod", {Word(record)}, 0});
  if (record == nullptr) {
    RecordMisuse("PluginRegisterMethod", "given a nil record");
    return;
  }
  // Copies the record's words, and the declaration text just below, so the plug-in may change or
  // free its own afterwards. The address is kept only to tell which record it was.
  Registration registration{record, *record, {}, std::nullopt, {}};
  if (record->declaration != nullptr) {
    registration.declarationText = record->declaration;
    registration.declaration = ParseDeclaration(registration.declarationText, &registration.parseError);
  } else {
    registration.parseError = "no declaration text";
  }
  // A record that does not parse is kept as well, with its parseError, so that Call can give the
  // reason.
  registrations_.push_back(std::move(registration));
}

void Host::AnnounceVersion(int version) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  RecordCall({"RegisterPluginVersion", {uint32_t(version)}, 0});
  announcedVersions_.push_back(version);
}

// ---- Text encodings
TextEncodingObject* Host::NewTextEncoding(uint32_t value) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // Each object has its own allocation because plug-ins hold its address, which must not move when
  // the vector grows.
  encodings_.push_back(std::make_unique<TextEncodingObject>(TextEncodingObject{kTextEncodingMagic, value}));
  return encodings_.back().get();
}

HostString* Host::DefineEncoding(HostString* text, TextEncodingObject* encoding) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  HostString* result = nullptr;
  if (CheckString("DefineEncoding", text)) {
    const uint32_t value = encoding != nullptr ? encoding->value : kNoEncoding;
    // A count of 1 means that only the caller holds the string. Raising it to 2 gives the result a
    // reference of its own, so the caller unlocks text and result separately, just as when the
    // result is a new string.
    if (retagInPlace_ && text->madeByPlugin && text->refCount == 1) {
      ++text->refCount;
      text->encoding = value;
      result = text;
    } else {
      result = NewString(text->Text(), value);
    }
    // A wrong magic is noted but does not stop the call: the result already carries the value read
    // from that address.
    if (encoding != nullptr && encoding->magic != kTextEncodingMagic) {
      RecordMisuse("DefineEncoding", "given an address that is no TextEncoding");
    }
  }
  RecordCall({"DefineEncoding", {Word(text), Word(encoding)}, Word(result)});
  return result;
}

// ---- Calling registered functions
std::optional<HostString*> Host::Call(std::string_view name, std::vector<Argument> arguments, std::string* error) {
  const Registration* function = FindFunction(name);
  if (function == nullptr) {
    if (error) *error = "no registered function named " + std::string(name);
    return std::nullopt;
  }
  return Call(*function, std::move(arguments), error);
}

std::optional<HostString*> Host::Call(const Registration& function, std::vector<Argument> arguments,
                                      std::string* error) {
  auto fail = [&](std::string reason) -> std::optional<HostString*> {
    if (error) *error = std::move(reason) + " (" + function.declarationText + ")";
    return std::nullopt;
  };
  if (!function.declaration) return fail("declaration does not parse: " + function.parseError);
  const Declaration& declaration = *function.declaration;
  if (function.record.function == nullptr) return fail("the record has no function address");
  if (arguments.size() > declaration.parameters.size()) return fail("too many arguments");
  // The limit matches the size of words and the longest call form in the switch below.
  if (declaration.parameters.size() > 6) return fail("more than six parameters");
  uint32_t words[6] = {};
  for (size_t i = 0; i < declaration.parameters.size(); ++i) {
    const Parameter& parameter = declaration.parameters[i];
    Argument argument;
    if (i < arguments.size()) {
      argument = arguments[i];
    } else if (parameter.defaultText) {
      const std::string& text = *parameter.defaultText;
      int32_t number = 0;
      // Understands three forms of default: nil in any letter case, a whole decimal integer, and
      // quoted text.
      if (SameName(text, "nil")) {
        argument = Argument::Nil();
      } else if (ParseInteger(text, &number)) {
        argument = Argument::Of(number);
      } else if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        // Drops the outer quotes and takes the rest as it stands, with no escapes: the five
        // characters "abc" give abc. The size test keeps a lone quote from counting as both ends.
        // The new string's reference is not dropped after the call, so it lives until the host is
        // destroyed.
        argument = Argument::Of(NewString(std::string_view(text).substr(1, text.size() - 2)));
      } else {
        return fail("default \"" + text + "\" of " + parameter.name + " is not understood");
      }
    } else {
      return fail("no argument for " + parameter.name);
    }
    const bool isString = SameName(parameter.type, "String");
    const bool isInteger = SameName(parameter.type, "Integer");
    const bool isEncoding = SameName(parameter.type, "TextEncoding");
    switch (argument.kind) {
      case Argument::Kind::kNil:
        // Nil fits every declared type except Integer, which has no nil; the other kinds must
        // match their declared type exactly.
        if (isInteger) return fail(parameter.name + " takes an Integer, not nil");
        words[i] = 0;
        break;
      case Argument::Kind::kString:
        if (!isString) return fail(parameter.name + " takes " + parameter.type + ", not a String");
        words[i] = Word(argument.string);
        break;
      case Argument::Kind::kInteger:
        if (!isInteger) return fail(parameter.name + " takes " + parameter.type + ", not an Integer");
        // Negative numbers keep their bit pattern: -1 travels as 0xFFFFFFFF.
        words[i] = uint32_t(argument.integer);
        break;
      case Argument::Kind::kTextEncoding:
        if (!isEncoding) return fail(parameter.name + " takes " + parameter.type + ", not a TextEncoding");
        words[i] = Word(argument.encoding);
        break;
    }
  }
  using W = uint32_t;
  // Each argument is passed as one 32-bit word, and the cast must have as many parameters as the
  // declaration. The host's lock is not held during the call, so the function may use services
  // from other threads.
  void* f = const_cast<void*>(function.record.function);
  W result = 0;
  switch (declaration.parameters.size()) {
    case 0: result = reinterpret_cast<W (*)()>(f)(); break;
    case 1: result = reinterpret_cast<W (*)(W)>(f)(words[0]); break;
    case 2: result = reinterpret_cast<W (*)(W, W)>(f)(words[0], words[1]); break;
    case 3: result = reinterpret_cast<W (*)(W, W, W)>(f)(words[0], words[1], words[2]); break;
    case 4: result = reinterpret_cast<W (*)(W, W, W, W)>(f)(words[0], words[1], words[2], words[3]); break;
    case 5: result = reinterpret_cast<W (*)(W, W, W, W, W)>(f)(words[0], words[1], words[2], words[3], words[4]); break;
    // Only six parameters can arrive here, since more were refused above.
    default:
      result = reinterpret_cast<W (*)(W, W, W, W, W, W)>(f)(words[0], words[1], words[2], words[3], words[4], words[5]);
      break;
  }
  // The word is taken as a string handle whatever type the declaration returns. A function that
  // returns nil gives an optional holding nullptr, which differs from nullopt, where no call was
  // made.
  return reinterpret_cast<HostString*>(uintptr_t(result));
}

}  // namespace standin
