// The binding-layer fuzz target: programs of binding calls, answered and unanswered keys and entry calls, each step
// checked against the binding rule as a model: which keys are asked for, which services are called with which
// words, what comes back, and what the bindings that read or write records do to them.
#include "fuzz/binding_checks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/binding_table.h"
#include "standin/binding_rows.h"
#include "standin/host.h"
#include "standin/plugin_library.h"
#include "standin/recording_services.h"
#include "tests/definition_layouts.h"
#include "tests/row_caller.h"

namespace zova_fuzz {
namespace {

using standin::rows::Kind;

// The threshold below which a version-gated registration shrinks the definition's method array.
constexpr double kFullRecordVersion = 5.9;

// Word n of a record lies at byte offset 4 × n; these are the words the bindings read or write.
constexpr size_t kClassDataOffsetWord = 4, kClassFlagsWord = 20;
constexpr size_t kControlDataOffsetWord = 15;
constexpr size_t kRecordWords = 24;  // every record the program hands over is this long, zeroed past its words
constexpr uint32_t kConsoleSafe = 4;

// Service results for the version service: around the threshold, both zeros, NaNs (a signalling one too),
// infinities; otherwise any 64 bits.
constexpr uint64_t kDoubles[] = {0x4017333333333333 /* 5.8 */, 0x401799999999999A /* 5.9 */,
                                 0x4017999999999999 /* just below 5.9 */, 0x4018000000000000 /* 6.0 */,
                                 0, 0x8000000000000000, 0x7FF8000000000000, 0x7FF0000000000001,
                                 0x7FF0000000000000, 0xFFF0000000000000};

uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A NaN is quiet when the top bit of its fraction is set; a signalling one has it clear and some other bit set.
constexpr uint64_t kExponentBits = 0x7FF0000000000000, kQuietBit = uint64_t{1} << 51;
bool IsSignallingNaN(uint64_t bits) {
  return (bits & kExponentBits) == kExponentBits && (bits & kQuietBit) == 0 && (bits & (kQuietBit - 1)) != 0;
}

// Reads the program; an exhausted input reads as zeros.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool More() const { return at_ < bytes_.size(); }
  uint8_t Byte() { return More() ? uint8_t(bytes_[at_++]) : 0; }
  uint32_t Word32() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= uint32_t(Byte()) << (8 * i);
    return w;
  }
  uint64_t Double() {
    const uint8_t pick = Byte();
    const uint64_t bits = pick < 0xC0 ? kDoubles[pick % std::size(kDoubles)] : uint64_t(Word32()) | uint64_t(Word32()) << 32;
#if ZOVA_SANITIZED
    // The sanitizers' instrumentation copies a double argument through the x87, which makes a signalling NaN
    // quiet; the shipped build hands its bits on unchanged (its unit tests and the replay show it).
    return IsSignallingNaN(bits) ? bits | kQuietBit : bits;
#else
    return bits;
#endif
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// The copy of the plug-in this process loads, at its load state, for every program: a private file, so that no
// other load of the plug-in in the process (the codec targets') shares its state.
const std::string& PrivatePluginPath() {
  static const std::string path = [] {
    const char* from = std::getenv("ZOVA_PLUGIN");
    if (from == nullptr || *from == '\0') from = ZOVA_BINDING_PLUGIN_PATH;
    std::string copy, error;
    if (!standin::CopyToPrivateFile(from, &copy, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    static std::string removed = copy;
    std::atexit([] { unlink(removed.c_str()); });
    return copy;
  }();
  return path;
}

// A page that faults when touched, for records a binding must not read.
const void* ClosedPage() {
  static void* page = mmap(nullptr, size_t(sysconf(_SC_PAGESIZE)), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return page;
}

bool Named(const zova::BindingRow& row, const char* name) { return std::strcmp(row.name, name) == 0; }
bool KindIs(const zova::BindingRow& row, const char* kind) { return std::strcmp(row.kind, kind) == 0; }

size_t RowOfKey(const char* key) {
  const size_t row = standin::RowWithKey(key);
  if (row == SIZE_MAX) {
    std::fprintf(stderr, "the binding list has no key %s\n", key);
    std::abort();
  }
  return row;
}

class Program {
 public:
  Program(std::string_view input, standin::PluginLibrary& plugin)
      : in_(input), plugin_(plugin), host_({/*guardPages=*/true, /*sentinelFill=*/true, 0xA5}) {
    const size_t rows = zova::BindingRows().size();
    answered_.assign(rows, false);
    bound_.assign(rows, false);
    symbols_.assign(rows, nullptr);
    words_.assign(rows, 0);
    doubles_.assign(rows, 0);
    standin::ResetRecordedResults();
    host_.AnswerOnly({});
    *static_cast<standin::Resolver*>(plugin_.Symbol("gResolver")) = standin::Host::resolver();
    lockRow_ = RowOfKey("ZOVALockString");
    versionRow_ = RowOfKey("ZOVAGetQXVersion");
    registerRow_ = RowOfKey("PluginRegisterMethod");
    // The first byte sets how many keys the host answers from the start: none at 0, all at 255.
    const uint8_t density = in_.Byte();
    for (size_t row = 0; row < rows; ++row) {
      const uint32_t spread = (uint32_t(row) * 2654435761u) >> 24;  // Knuth's multiplicative hash, top byte
      if (zova::BindingRows()[row].key != nullptr && spread < density) SetAnswered(row, true);
    }
  }

  void Run() {
    for (int step = 0; in_.More() && failures.size() < 5; ++step) {
      step_ = step;
      const uint8_t op = in_.Byte();
      const size_t row = in_.Byte() % zova::BindingRows().size();
      if (op < 40) {
        if (zova::BindingRows()[row].key != nullptr) SetAnswered(row, !answered_[row]);
      } else if (op < 220) {
        CallRow(row);
      } else if (op < 240) {
        CallHCallResolver(row);
      } else {
        CallPluginEntry();
      }
    }
  }

  std::vector<std::string> failures;

 private:
  struct Expected {
    std::vector<std::string> lookups;
    std::vector<standin::ServiceCall> calls;
  };

  void SetAnswered(size_t row, bool answered) {
    answered_[row] = answered;
    if (answered) {
      standin::AnswerWithRecorder(host_, row);
    } else {
      host_.Unanswer(zova::BindingRows()[row].key);
    }
  }

  void Fail(const std::string& what) {
    failures.push_back("step " + std::to_string(step_) + ", " + what_ + ": " + what);
  }

  // The binding rule's first steps for a row: a lookup while its slot is nil, bound once an answer came. True when
  // the service is to be called.
  bool Bind(size_t row, Expected& expected) {
    if (!bound_[row]) {
      expected.lookups.emplace_back(zova::BindingRows()[row].key);
      bound_[row] = answered_[row];
    }
    return bound_[row];
  }

  void* Symbol(size_t row) {
    if (symbols_[row] == nullptr) symbols_[row] = plugin_.Find(zova::Signature(zova::BindingRows()[row]));
    return symbols_[row];
  }

  // The host's record of the step against the model's, then forgotten.
  void Compare(const Expected& expected) {
    if (host_.lookups() != expected.lookups) {
      std::string got, want;
      for (const auto& k : host_.lookups()) got += " " + k;
      for (const auto& k : expected.lookups) want += " " + k;
      Fail("asked the resolver for [" + got + " ], the model for [" + want + " ]");
    }
    const auto& calls = host_.calls();
    if (calls.size() != expected.calls.size()) {
      Fail("called " + std::to_string(calls.size()) + " services, the model " + std::to_string(expected.calls.size()));
    } else {
      for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].service != expected.calls[i].service || calls[i].words != expected.calls[i].words) {
          std::string got = calls[i].service + "(", want = expected.calls[i].service + "(";
          for (uint32_t w : calls[i].words) got += std::to_string(w) + " ";
          for (uint32_t w : expected.calls[i].words) want += std::to_string(w) + " ";
          Fail("service call " + std::to_string(i) + " is " + got + "), the model's " + want + ")");
        }
      }
    }
    for (const standin::Misuse& misuse : host_.misuses()) Fail("host misuse: " + misuse.service + " " + misuse.what);
    host_.ClearRecord();
  }

  // The words a recording service receives for one argument: a truth value's low 8 bits only, a double's two.
  static void Received(Kind kind, uint64_t value, std::vector<uint32_t>& words) {
    if (kind == Kind::kDouble) {
      words.push_back(uint32_t(value));
      words.push_back(uint32_t(value >> 32));
    } else {
      words.push_back(kind == Kind::kTruth ? uint32_t(value) & 0xFF : uint32_t(value));
    }
  }

  // The service's result set from the program; what the binding must return once bound, as the full register.
  void SetServiceResult(size_t row) {
    if (standin::rows::kShapes[row].result == Kind::kDouble) {
      doubles_[row] = in_.Double();
      standin::SetRecordedDouble(row, doubles_[row]);
    } else {
      words_[row] = in_.Word32();
      standin::SetRecordedWord(row, words_[row]);
    }
  }

  void CheckResult(size_t row, const zova_test::Outcome& got, bool bound, uint32_t fallback) {
    const Kind result = standin::rows::kShapes[row].result;
    if (result == Kind::kNone) return;
    if (result == Kind::kDouble) {
      // A double result comes back in the x87's st(0), as the i386 calling convention has it; loading a
      // signalling NaN there makes it quiet, whoever loads it.
      uint64_t want = bound ? doubles_[row] : 0;
      if (IsSignallingNaN(want)) want |= kQuietBit;
      if (got.bits != want) Fail("gave the double bits " + std::to_string(got.bits) + ", not " + std::to_string(want));
      return;
    }
    const uint32_t want = !bound ? fallback : result == Kind::kTruth ? words_[row] & 0xFF : words_[row];
    if (got.word != want) Fail("gave " + std::to_string(got.word) + ", not " + std::to_string(want));
  }

  void CallRow(size_t row) {
    const zova::BindingRow& binding = zova::BindingRows()[row];
    what_ = zova::Signature(binding);
    void* symbol = Symbol(row);
    if (symbol == nullptr) return Fail("not exported");
    if (KindIs(binding, "Local")) return CallLocal(row, symbol);
    if (KindIs(binding, "Gated")) return CallGated(row, symbol);

    const standin::rows::RowShape& shape = standin::rows::kShapes[row];
    SetServiceResult(row);
    std::vector<uint64_t> arguments;
    for (size_t k = 0; k < shape.parameterCount; ++k) {
      arguments.push_back(shape.parameters[k] == Kind::kDouble ? in_.Double() : in_.Word32());
    }
    Expected expected;
    const bool bound = Bind(row, expected);
    uint32_t fallback = 0;
    std::vector<uint32_t> words;
    for (size_t k = 0; k < shape.parameterCount; ++k) Received(shape.parameters[k], arguments[k], words);

    uint32_t event[2] = {0, 0};
    bool calls = bound;
    if (Named(binding, "ZOVAGetEventInstance")) {
      event[1] = in_.Word32();
      // The service gets word 1 of the event record; while unanswered the record is not read at all.
      arguments[1] = bound ? Word(event) : Word(ClosedPage());
      words[1] = event[1];
    } else if (std::strcmp(binding.key, "CreateInstance") == 0) {
      // The class-reference form: a nil reference gives nil and calls nothing, once the key is looked up.
      if (in_.Byte() % 4 == 0) arguments[0] = words[0] = 0;
      calls = bound && arguments[0] != 0;
    } else if (Named(binding, "ZOVAInterpretConstantValue") && !bound) {
      // Its own fallback: the argument, locked once more through the lock binding.
      fallback = uint32_t(arguments[0]);
      if (Bind(lockRow_, expected)) expected.calls.push_back({"ZOVALockString", {uint32_t(arguments[0])}, 0});
    }
    if (calls) expected.calls.insert(expected.calls.begin(), {binding.key, words, 0});
    const zova_test::Outcome got = zova_test::CallRow(row, symbol, arguments);
    CheckResult(row, got, calls, fallback);
    Compare(expected);
  }

  // A version-gated registration: its own key, then the version service; an old (or silent) host's definition
  // gets a 12-byte copy of its method array; then the service, if answered, is handed the definition.
  void CallGated(size_t row, void* symbol) {
    const zova::BindingRow& binding = zova::BindingRows()[row];
    const size_t methodsWord = zova_test::DefinitionLayoutOf(binding.parameters)->methodsWord;
    const int32_t count = in_.Byte() % 5;
    std::vector<uint32_t> methods(size_t(count) * 4 + 1);
    for (uint32_t& w : methods) w = in_.Word32();
    const std::vector<uint32_t> methodsBefore = methods;
    uint32_t definition[kRecordWords] = {};
    for (uint32_t& w : definition) w = in_.Word32();
    definition[methodsWord] = Word(methods.data());
    definition[methodsWord + 1] = uint32_t(count);
    SetServiceResult(versionRow_);

    Expected expected;
    const bool bound = Bind(row, expected);
    double version = 0.0;
    if (Bind(versionRow_, expected)) {
      expected.calls.push_back({"ZOVAGetQXVersion", {}, 0});
      version = std::bit_cast<double>(doubles_[versionRow_]);
    }
    const bool shrinks = version < kFullRecordVersion;
    if (bound) expected.calls.push_back({binding.key, {Word(definition)}, 0});
    uint32_t before[kRecordWords];
    std::memcpy(before, definition, sizeof before);

    zova_test::CallRow(row, symbol, {Word(definition)});

    for (size_t w = 0; w < kRecordWords; ++w) {
      if (w != methodsWord && definition[w] != before[w]) Fail("changed word " + std::to_string(w) + " of the definition");
    }
    if (methods != methodsBefore) Fail("changed the caller's method array");
    const auto* copy = reinterpret_cast<const uint32_t*>(uintptr_t(definition[methodsWord]));
    if (!shrinks) {
      if (definition[methodsWord] != before[methodsWord]) Fail("replaced the methods of a definition for a new host");
    } else if (definition[methodsWord] == before[methodsWord] || (copy == nullptr && count > 0)) {
      // An empty array's copy is whatever an allocation of 0 bytes gives, nil included.
      Fail("left the methods of a definition for a host older than 5.9 as they were");
    } else {
      for (int32_t i = 0; i < count; ++i) {
        for (int w = 0; w < 3; ++w) {
          if (copy[3 * i + w] != methods[4 * size_t(i) + w]) {
            Fail("12-byte record " + std::to_string(i) + " word " + std::to_string(w) + " is not the original's");
          }
        }
      }
    }
    Compare(expected);
  }

  // The functions computed in the plug-in: no lookup, no call, their result from the records they are given.
  void CallLocal(size_t row, void* symbol) {
    const zova::BindingRow& binding = zova::BindingRows()[row];
    uint32_t record[kRecordWords];
    for (uint32_t& w : record) w = in_.Word32();
    const uint32_t object = in_.Word32();
    uint32_t expected[kRecordWords];
    std::memcpy(expected, record, sizeof record);
    zova_test::Outcome got;
    uint32_t want = 0;
    if (Named(binding, "SetClassConsoleSafe")) {
      expected[kClassFlagsWord] |= kConsoleSafe;
      got = zova_test::CallRow(row, symbol, {Word(record)});
    } else if (Named(binding, "ZOVAGetClassData")) {
      want = object + record[kClassDataOffsetWord];
      got = zova_test::CallRow(row, symbol, {object, Word(record)});
    } else if (Named(binding, "ZOVAGetControlData")) {
      want = object + record[kControlDataOffsetWord];
      got = zova_test::CallRow(row, symbol, {object, Word(record)});
    } else {  // ZOVAstringToOSType: the first four bytes over four spaces, the first the lowest
      const size_t length = in_.Byte() % 9;
      std::string text;
      for (size_t i = 0; i < length; ++i) text += char(in_.Byte());
      const bool nil = in_.Byte() % 5 == 0;
      unsigned char code[4] = {' ', ' ', ' ', ' '};
      if (!nil) std::memcpy(code, text.data(), std::min<size_t>(length, 4));
      std::memcpy(&want, code, 4);
      got = zova_test::CallRow(row, symbol, {nil ? 0u : Word(host_.NewString(text))});
    }
    if (std::memcmp(record, expected, sizeof record) != 0) Fail("the record is not as the model leaves it");
    if (standin::rows::kShapes[row].result != Kind::kNone && got.word != want) {
      Fail("gave " + std::to_string(got.word) + ", not " + std::to_string(want));
    }
    Compare({});
  }

  // HCallResolver asks the resolver at every call and hands its answer back, whatever the bindings cached.
  void CallHCallResolver(size_t row) {
    const char* key = zova::BindingRows()[row].key;
    if (key == nullptr) return;
    what_ = std::string("HCallResolver(\"") + key + "\")";
    if (resolve_ == nullptr) resolve_ = reinterpret_cast<void* (*)(const char*)>(plugin_.Find("HCallResolver(char const*)"));
    auto resolve = resolve_;
    if (resolve == nullptr) return Fail("not exported");
    void* got = resolve(key);
    if (got != host_.ServiceFor(key)) Fail("did not hand back the resolver's answer");
    Compare({{key}, {}});
  }

  // PluginEntry registers the six records in order through the registration binding.
  void CallPluginEntry() {
    what_ = "PluginEntry()";
    static constexpr const char* kRecords[] = {
#define ZOVA_FUNCTION(name, parameters, declaration) #name "Method",
#include "codecs/function_list.h"
#undef ZOVA_FUNCTION
    };
    auto entry = reinterpret_cast<void (*)()>(plugin_.Symbol("PluginEntry"));
    if (entry == nullptr) return Fail("not exported");
    Expected expected;
    for (const char* record : kRecords) {
      if (Bind(registerRow_, expected)) expected.calls.push_back({"PluginRegisterMethod", {Word(plugin_.Symbol(record))}, 0});
    }
    entry();
    Compare(expected);
  }

  Reader in_;
  standin::PluginLibrary& plugin_;
  standin::Host host_;
  std::vector<bool> answered_;  // the host answers the row's key now
  std::vector<bool> bound_;     // the model's cache slot of the row holds the service
  std::vector<void*> symbols_;
  std::vector<uint32_t> words_;    // each row's service result
  std::vector<uint64_t> doubles_;  // the same for a double result
  size_t lockRow_, versionRow_, registerRow_;
  void* (*resolve_)(const char*) = nullptr;
  int step_ = 0;
  std::string what_;
};

}  // namespace

std::vector<std::string> CheckBindingProgram(std::string_view input) {
  // Loaded once for its exports, then unloaded and loaded again for each program.
  static std::unique_ptr<standin::PluginLibrary> plugin = [] {
    std::string error;
    auto loaded = standin::PluginLibrary::Load(PrivatePluginPath(), /*freshCopy=*/false, &error);
    if (!loaded) {
      std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
      std::abort();
    }
    return loaded;
  }();
  std::string error;
  if (!plugin->Reload(&error)) return {"cannot load the plug-in again: " + error};
  Program program(input, *plugin);
  program.Run();
  return std::move(program.failures);
}

}  // namespace zova_fuzz
