// The checked codec call and its helpers: tight input strings, peeking at released strings, host batches.
#include "codec_harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace zova_test {
namespace {

constexpr uint32_t kUSASCII = 0x0600;

uint32_t Word(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// A fill byte for new strings that `text` does not hold, so that any byte left unwritten differs from it. A text
// that holds all 256 values has none; 0xA5 then, and such tests must show unwritten bytes by other means.
unsigned char SentinelNotIn(std::string_view text) {
  for (unsigned candidate = 0xA5; candidate < 0xA5 + 256; ++candidate) {
    if (text.find(char(candidate & 0xFF)) == std::string_view::npos) return static_cast<unsigned char>(candidate);
  }
  return 0xA5;
}

struct Problems {
  std::string lines;
  template <typename... Parts> void Add(const Parts&... parts) {
    ((lines += parts), ...);
    lines += '\n';
  }
};

std::string Number(uint64_t value) { return std::to_string(value); }

}  // namespace

HostString* TightString(standin::Host& host, std::string_view bytes) {
  HostString* string = host.NewString(bytes);
  if (string == nullptr || !string->guarded) {
    ADD_FAILURE() << "a tight string needs guard pages";
    return string;
  }
  // The guard page starts right after the ending byte: move the text up over that byte.
  std::memmove(string->buffer + 2, string->buffer + 1, bytes.size());
  string->buffer += 1;
  string->buffer[0] = static_cast<unsigned char>(bytes.size() > 255 ? 255 : bytes.size());
  return string;
}

unsigned char EndingByte(const HostString* string) {
  const unsigned char* ending = string->buffer + 1 + string->byteLength;
  if (string->refCount > 0 || !string->guarded) return *ending;
  // The host closed the whole mapping when the string was released; open its data pages for one read.
  const size_t dataBytes = string->mappingBytes - size_t(sysconf(_SC_PAGESIZE));
  mprotect(string->mapping, dataBytes, PROT_READ);
  const unsigned char byte = *ending;
  mprotect(string->mapping, dataBytes, PROT_NONE);
  return byte;
}

CallOutcome CheckedCall(const standin::Registration& function, const CodecKind& kind, std::string_view input,
                        std::vector<Argument> extra, const std::optional<std::string>& expected) {
  standin::Host& host = *standin::Host::Current();
  const standin::StringLayout saved = host.stringLayout();
  host.SetStringLayout({/*guardPages=*/true, /*sentinelFill=*/true, saved.sentinel});
  HostString* in = TightString(host, input);
  host.SetStringLayout(saved);
  return CheckedCall(function, kind, in, std::move(extra), expected);
}

CallOutcome CheckedCall(const standin::Registration& function, const CodecKind& kind, HostString* in,
                        std::vector<Argument> extra, const std::optional<std::string>& expected) {
  standin::Host& host = *standin::Host::Current();
  CallOutcome outcome;
  Problems problems;
  if (kind.decoder && !expected) problems.Add("test fault: a decoder call needs its expected text");

  const standin::StringLayout saved = host.stringLayout();
  const unsigned char sentinel = SentinelNotIn(expected.value_or(""));
  host.SetStringLayout({/*guardPages=*/true, /*sentinelFill=*/true, sentinel, saved.endSlack});
  const size_t mark = host.StringCount();

  // The encoding the caller passes, which a decoder must hand on to DefineEncoding unchanged.
  const standin::TextEncodingObject* encoding = nullptr;
  if (!extra.empty() && extra[0].kind == Argument::Kind::kTextEncoding) encoding = extra[0].encoding;

  std::vector<Argument> arguments{Argument::Of(in)};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  host.ClearRecord();
  // Strict-lock mode: the input's text is readable only while the codec holds its own lock on it, so a read
  // before the lock or after the unlock faults (and the fault says so).
  const bool strict = host.CloseUntilLocked(in);
  std::string error;
  std::optional<HostString*> returned = host.Call(function, arguments, &error);
  if (strict) host.EndStrictLock(in);
  host.SetStringLayout(saved);
  if (!returned) {
    problems.Add("the call does not fit the declaration: ", error);
    outcome.problems = problems.lines;
    return outcome;
  }
  outcome.result = *returned;
  if (outcome.result != nullptr && host.IsString(outcome.result) && outcome.result->refCount > 0) {
    outcome.text = std::string(outcome.result->Text());
  }

  if (in->refCount != 1) problems.Add("input holds ", Number(in->refCount), " references, not 1");
  for (const standin::Misuse& misuse : host.misuses()) problems.Add("misuse: ", misuse.service, " ", misuse.what);

  // Lock, build, unlock: the first three services of every codec.
  const std::vector<standin::ServiceCall>& calls = host.calls();
  auto callIs = [&](size_t i, std::string_view service, std::vector<uint32_t> words) {
    if (i >= calls.size()) {
      problems.Add("service ", Number(i), " should be ", service, " but the call had only ", Number(calls.size()));
      return false;
    }
    if (calls[i].service != service || calls[i].words != words) {
      std::string got = calls[i].service + "(";
      for (uint32_t w : calls[i].words) got += Number(w) + " ";
      problems.Add("service ", Number(i), " should be ", service, " but is ", got, ")");
      return false;
    }
    return true;
  };
  HostString* built = calls.size() > 1 && calls[1].service == "ZOVABuildString"
                          ? reinterpret_cast<HostString*>(uintptr_t(calls[1].result))
                          : nullptr;
  callIs(0, "ZOVALockString", {Word(in)});
  if (built == nullptr) {
    problems.Add("no string was built");
    outcome.problems = problems.lines;
    return outcome;
  }
  callIs(1, "ZOVABuildString", {0, uint32_t(built->byteLength)});
  callIs(2, "ZOVAUnlockString", {Word(in)});

  std::vector<HostString*> made{built};
  size_t next = 3;
  if (!kind.decoder) {
    callIs(next++, "ZOVASetStringEncoding", {Word(built), kUSASCII});
    if (outcome.result != built) problems.Add("the encoder does not return the string it built");
    if (built->encoding != kUSASCII) problems.Add("the result is not tagged US-ASCII");
  } else {
    bool methodOffered = true;
    if (next < calls.size() && calls[next].service == "ZOVALoadGlobalMethod") {
      const auto* declaration = reinterpret_cast<const char*>(uintptr_t(calls[next].words.at(1)));
      if (calls[next].words[0] != 0 || declaration == nullptr ||
          std::strcmp(declaration, standin::kDefineEncodingDeclaration) != 0) {
        problems.Add("DefineEncoding is looked up with the wrong scope or declaration");
      }
      methodOffered = calls[next].result != 0;
      ++next;
    }
    outcome.tagged = methodOffered && next < calls.size();
    if (outcome.tagged) {
      if (callIs(next, "DefineEncoding", {Word(built), Word(encoding)})) {
        if (outcome.result != reinterpret_cast<HostString*>(uintptr_t(calls[next].result))) {
          problems.Add("the decoder does not return what DefineEncoding gave");
        }
      }
      ++next;
      callIs(next++, "ZOVAUnlockString", {Word(built)});
      if (built->refCount != 0) problems.Add("the decoded string holds ", Number(built->refCount), " references");
      if (outcome.result != nullptr && outcome.result != built) made.push_back(outcome.result);
    } else if (outcome.result != built) {
      problems.Add("without DefineEncoding the decoder does not return the string it built");
    }
  }
  if (calls.size() > next) problems.Add("the call made ", Number(calls.size() - next), " services too many");

  if (!built->madeByPlugin) problems.Add("the built string was not made through ZOVABuildString");
  if (host.StringsSince(mark) != made) problems.Add("the call left ", Number(host.StringsSince(mark).size()),
                                                    " strings where ", Number(made.size()), " were expected");
  if (outcome.result == nullptr) {
    problems.Add("nil result for a non-nil input");
  } else if (outcome.result->refCount != 1) {
    problems.Add("the result holds ", Number(outcome.result->refCount), " references, not 1");
  }

  if (expected) {
    if (outcome.text != *expected) problems.Add("text \"", Show(outcome.text), "\" is not \"", Show(*expected), "\"");
  } else {
    for (unsigned char c : outcome.text) {
      if (c >= 0x80) {
        problems.Add("byte ", Number(c), " in an encoder's text (0xA5 is the fill: a byte left unwritten)");
        break;
      }
    }
  }
  const unsigned char ending = EndingByte(built);
  const unsigned char wanted = kind.zeroAfterText && built->byteLength > 0 ? 0 : sentinel;
  if (ending != wanted) problems.Add("byte after the text is ", Number(ending), ", not ", Number(wanted));

  outcome.problems = problems.lines;
  return outcome;
}

namespace {

// DefineEncoding as the host has it, recorded as ever, but with its copy made without guard pages.
HostString* DefineEncodingUnguarded(HostString* text, standin::TextEncodingObject* encoding) {
  standin::Host* host = standin::Host::Current();
  const standin::StringLayout saved = host->stringLayout();
  host->SetStringLayout({/*guardPages=*/false, saved.sentinelFill, saved.sentinel});
  HostString* tagged = host->DefineEncoding(text, encoding);
  host->SetStringLayout(saved);
  return tagged;
}

void* LoadGlobalMethodUnguarded(const char* scope, const char* declaration) {
  return standin::Host::Current()->LoadGlobalMethod(scope, declaration) != nullptr
             ? reinterpret_cast<void*>(&DefineEncodingUnguarded)
             : nullptr;
}

// The region that built strings of a batch run take their bytes in: data pages for the longest text a batch
// builds and its prefix and ending bytes, then a guard page. Mapped once.
size_t BuiltRegionBytes() {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return (HostBatches::kBuiltCapacity + 2 + page - 1) / page * page;
}
unsigned char* BuiltRegionGuard() {
  static unsigned char* guard = [] {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* base = mmap(nullptr, BuiltRegionBytes() + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    auto* start = static_cast<unsigned char*>(base);
    mprotect(start + BuiltRegionBytes(), page, PROT_NONE);
    return start + BuiltRegionBytes();
  }();
  return guard;
}

// ZOVABuildString as the host has it (recorded, counted, sentinel-filled), with the bytes moved to the region.
HostString* BuildStringInRegion(const char* contents, int32_t length) {
  standin::Host* host = standin::Host::Current();
  const standin::StringLayout saved = host->stringLayout();
  host->SetStringLayout({/*guardPages=*/false, saved.sentinelFill, saved.sentinel});
  HostString* string = host->BuildString(contents, length);
  host->SetStringLayout(saved);
  const size_t bufferBytes = size_t(length) + 2;
  if (string != nullptr && bufferBytes <= BuiltRegionBytes()) {
    unsigned char* buffer = BuiltRegionGuard() - bufferBytes;
    std::memcpy(buffer, string->buffer, bufferBytes);
    string->buffer = buffer;
  } else if (string != nullptr) {
    ADD_FAILURE() << "a built string of " << length << " bytes is too long for the region";
  }
  return string;
}

}  // namespace

HostString* HostBatches::NextInput(std::string_view bytes, size_t slack) {
  if (!host_ || used_ == callsPerHost_) {
    host_.reset();
    host_.emplace(standin::StringLayout{/*guardPages=*/true, /*sentinelFill=*/true, 0xA5});
    // The plug-in keeps the first service it gets for a key, so every host of the run offers the same one.
    host_->Answer("ZOVALoadGlobalMethod", reinterpret_cast<void*>(&LoadGlobalMethodUnguarded));
    host_->Answer("ZOVABuildString", reinterpret_cast<void*>(&BuildStringInRegion));
    input_ = host_->NewString(std::string(inputCapacity_, '\0'));
    guardStart_ = input_->buffer + 1 + inputCapacity_ + 1;
    used_ = 0;
  }
  ++used_;
  EXPECT_LE(bytes.size() + slack, inputCapacity_);
  input_->buffer = guardStart_ - slack - bytes.size() - 1;
  input_->buffer[0] = static_cast<unsigned char>(bytes.size() > 255 ? 255 : bytes.size());
  std::memcpy(input_->buffer + 1, bytes.data(), bytes.size());
  input_->byteLength = int32_t(bytes.size());
  return input_;
}

std::vector<std::string> AllTexts(std::string_view alphabet, int maxLength) {
  std::vector<std::string> texts{""};
  for (size_t from = 0; from < texts.size(); ++from) {
    if (int(texts[from].size()) == maxLength) continue;
    for (char c : alphabet) texts.push_back(texts[from] + c);
  }
  return texts;
}

std::string Show(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\\' || c == '"') {
      shown += '\\';
      shown += char(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      shown += char(c);
    } else {
      shown += "\\x";
      shown += hex[c >> 4];
      shown += hex[c & 15];
    }
  }
  return shown;
}

}  // namespace zova_test
