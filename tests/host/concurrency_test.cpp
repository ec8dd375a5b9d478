// First calls on many threads at once: a fresh plug-in, a resolver slow enough that the threads are all inside
// their first lookups together, the six codecs and every binding with a key, every result and argument checked.
#include <pthread.h>

#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "host/binding_table.h"
#include "standin/binding_rows.h"
#include "standin/recording_services.h"
#include "tests/codec_harness.h"
#include "tests/codec_references.h"
#include "tests/definition_layouts.h"
#include "tests/row_caller.h"

#if __has_include(<valgrind/drd.h>)
#include <valgrind/drd.h>
#define ZOVA_HAVE_DRD 1
#endif

namespace zova_test {
namespace {

using standin::rows::Kind;

constexpr int kThreads = 8;
constexpr int kRounds = 2;  // the first calls, then calls that find every service cached
// Long enough for threads released together to be inside the same first lookups of most keys, short enough
// for some sixty keys in a row.
constexpr auto kLookupDelay = std::chrono::milliseconds(4);
// The lock service's first lookup holds every thread until all have arrived, so that they certainly meet in
// it; the bound only keeps a thread that never comes from hanging the test.
constexpr char kMeetingKey[] = "ZOVALockString";
constexpr auto kMeetingBound = std::chrono::seconds(30);

constexpr uint64_t k5Point8 = 0x4017333333333333;  // the version service's answer: an old host, so registrations shrink
constexpr size_t kRecordWords = 24;

uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The plug-in's objects that are atomics, which DRD does not understand (it sees their loads and stores as
// plain accesses): each binding's cache slot, the cached DefineEncoding, the Base64 decoding table and its
// flag, the processor level found once, and the record of method-array copies (its count and first table; the
// tables it links past 1,023 copies live on the heap, and this test makes 80). Everything else in it is plain
// data and stays checked.
const std::set<std::string> kNamedAtomics = {"gDefineEncodingMethod", "gBase64DecodeTable", "gBase64DecodeTableReady",
                                             "gBestInstructionSet", "gCopiesClaimed", "gFirstCopyTable"};
std::string LastName(const std::string& name) {
  const size_t last = name.rfind("::");
  return last == std::string::npos ? name : name.substr(last + 2);
}
bool IsPluginAtomic(const std::string& name) {
  return LastName(name) == "slot" || kNamedAtomics.count(LastName(name)) != 0;
}

// A barrier that DRD and every other tool understands.
class Barrier {
 public:
  explicit Barrier(unsigned count) { pthread_barrier_init(&barrier_, nullptr, count); }
  ~Barrier() { pthread_barrier_destroy(&barrier_); }
  void Wait() { pthread_barrier_wait(&barrier_); }

 private:
  pthread_barrier_t barrier_;
};

struct CodecCase {
  const CodecKind* kind;
  std::string (*model)(std::string_view);
};
std::string EncodeBase64At76(std::string_view in) { return ReferenceEncodeBase64(in, 76); }
const CodecCase kCodecCases[] = {
    {&kEncodeBase64, EncodeBase64At76},
    {&kDecodeBase64, ReferenceDecodeBase64},
    {&kEncodeQuotedPrintable, ReferenceEncodeQuotedPrintable},
    {&kDecodeQuotedPrintable, ReferenceDecodeQuotedPrintable},
    {&kEncodeURLComponent, ReferenceEncodeURLComponent},
    {&kDecodeURLComponent, ReferenceDecodeURLComponent},
};

// Each thread's text: long enough for every codec's vector paths, different for each thread.
std::string ThreadText(int thread) {
  std::string text;
  for (int line = 0; text.size() < 3000; ++line) {
    text += "Thread " + std::to_string(thread) + " line " + std::to_string(line) +
            ": caf\xC3\xA9 =3D 100% a+b/c ~ \t tail \r\n";
  }
  return text;
}

class ConcurrencyTest : public CodecTest {
 protected:
  void SetUp() override {
    CodecTest::SetUp();
    standin::ResetRecordedResults();
    ExemptAtomicsFromDrd();
    for (size_t row = 0; row < zova::BindingRows().size(); ++row) {
      const zova::BindingRow& binding = zova::BindingRows()[row];
      // The codecs' six services are the host's own; every other key gets its recording service.
      if (binding.key == nullptr || host_.Answers(binding.key)) continue;
      standin::AnswerWithRecorder(host_, row);
      // Truth values read 0x100 | bit, so that a binding that passes more than the low 8 bits shows.
      standin::SetRecordedWord(row, standin::rows::kShapes[row].result == Kind::kTruth ? 0x100u | (row & 1) : 0x5100u + row);
      standin::SetRecordedDouble(row, std::strcmp(binding.key, "ZOVAGetQXVersion") == 0 ? k5Point8 : 0x7FF8000000000000 | row);
    }
    for (int t = 0; t < kThreads; ++t) {
      for (const CodecCase& c : kCodecCases) {
        const std::string plain = ThreadText(t);
        const std::string input = c.kind->decoder ? Encoded(*c.kind, plain) : plain;
        inputs_[t].push_back(input);
        strings_[t].push_back(host_.NewString(input));
      }
    }
  }

  static std::string Encoded(const CodecKind& decoder, const std::string& plain) {
    if (decoder.name == kDecodeBase64.name) return ReferenceEncodeBase64(plain, 76);
    if (decoder.name == kDecodeQuotedPrintable.name) return ReferenceEncodeQuotedPrintable(plain);
    return ReferenceEncodeURLComponent(plain);
  }

  void ExemptAtomicsFromDrd() {
#ifdef ZOVA_HAVE_DRD
    if (!RUNNING_ON_VALGRIND) return;
    std::vector<standin::ObjectSymbol> objects;
    std::string error;
    ASSERT_TRUE(standin::ReadObjectSymbols(PluginPath(), &objects, &error)) << error;
    for (const standin::ObjectSymbol& object : objects) {
      if (!IsPluginAtomic(object.demangled)) continue;
      ANNOTATE_BENIGN_RACE_SIZED(reinterpret_cast<void*>(plugin_->LoadBase() + object.offset), object.size,
                                 "an atomic of the plug-in");
    }
#endif
  }

  // The arguments of one binding call by thread and round, each told apart; what the service must receive.
  struct BindingCall {
    std::vector<uint64_t> values;
    std::vector<uint32_t> received;
  };
  BindingCall ArgumentsFor(size_t row, int thread, int round) {
    BindingCall call;
    const standin::rows::RowShape& shape = standin::rows::kShapes[row];
    for (size_t k = 0; k < shape.parameterCount; ++k) {
      const uint32_t word = uint32_t(thread) << 24 | uint32_t(row) << 8 | uint32_t(round) << 4 | uint32_t(k + 1);
      if (shape.parameters[k] == Kind::kDouble) {
        const uint64_t bits = 0xFFF8000000000000 | word;  // a quiet NaN with the word as its payload
        call.values.push_back(bits);
        call.received.push_back(uint32_t(bits));
        call.received.push_back(uint32_t(bits >> 32));
      } else if (shape.parameters[k] == Kind::kTruth) {
        call.values.push_back(0xABCDEF00u | ((thread + round) & 1));  // garbage above the low 8 bits
        call.received.push_back((thread + round) & 1);
      } else {
        call.values.push_back(word);
        call.received.push_back(word);
      }
    }
    return call;
  }

  // One thread's calls of one round: the six codecs, then every binding with a key.
  std::string RunThread(int thread, int round) {
    std::string problems;
    for (size_t c = 0; c < std::size(kCodecCases); ++c) {
      const CodecKind& kind = *kCodecCases[c].kind;
      std::vector<Argument> arguments{Argument::Of(strings_[thread][c])};
      if (kind.decoder) arguments.push_back(Argument::Of(encodings_[thread]));
      std::string error;
      const std::optional<HostString*> result = host_.Call(Function(kind), arguments, &error);
      const std::string expected = kCodecCases[c].model(inputs_[thread][c]);
      if (!result || *result == nullptr) {
        problems += std::string(kind.name) + ": no result " + error + "\n";
      } else if ((*result)->Text() != expected) {
        problems += std::string(kind.name) + " differs from the model\n";
      } else if ((*result)->encoding != (kind.decoder ? encodings_[thread]->value : 0x0600u)) {
        problems += std::string(kind.name) + ": result tagged " + std::to_string((*result)->encoding) + "\n";
      }
      if (result && *result) results_[thread].push_back(*result);
    }
    for (size_t row = 0; row < zova::BindingRows().size(); ++row) {
      const zova::BindingRow& binding = zova::BindingRows()[row];
      if (binding.key == nullptr || !answeredByRecorder(row)) continue;
      problems += CallBinding(row, thread, round);
    }
    return problems;
  }

  bool answeredByRecorder(size_t row) { return host_.ServiceFor(zova::BindingRows()[row].key) == standin::RecordingService(row); }

  std::string CallBinding(size_t row, int thread, int round) {
    const zova::BindingRow& binding = zova::BindingRows()[row];
    const std::string what = zova::Signature(binding) + " on thread " + std::to_string(thread) + ": ";
    BindingCall call = ArgumentsFor(row, thread, round);
    uint32_t record[kRecordWords] = {};
    uint32_t methods[8] = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24};
    size_t methodsWord = 0;
    if (std::strcmp(binding.kind, "Gated") == 0) {
      methodsWord = DefinitionLayoutOf(binding.parameters)->methodsWord;
      record[methodsWord] = Word(methods);
      record[methodsWord + 1] = 2;
      call.values[0] = call.received[0] = Word(record);
    } else if (std::strcmp(binding.key, "GetEventInstance") == 0) {
      record[1] = call.received[1];
      call.values[1] = Word(record);
    }
    const Outcome got = CallRow(row, Export<void*>(zova::Signature(binding)), call.values);
    {
      std::lock_guard<std::mutex> hold(expectedMutex_);
      expectedCalls_[{binding.key, call.received}] += 1;
      if (methodsWord != 0) expectedCalls_[{"ZOVAGetQXVersion", {}}] += 1;  // a registration asks the version first
    }
    std::string problems;
    const Kind result = standin::rows::kShapes[row].result;
    const uint32_t word = result == Kind::kTruth ? (0x100u | (row & 1)) & 0xFF : 0x5100u + uint32_t(row);
    if (result == Kind::kDouble) {
      const uint64_t bits = std::strcmp(binding.key, "ZOVAGetQXVersion") == 0 ? k5Point8 : 0x7FF8000000000000 | row;
      if (got.bits != bits) problems += what + "double result changed\n";
    } else if (result != Kind::kNone && got.word != word) {
      problems += what + "result " + std::to_string(got.word) + ", not " + std::to_string(word) + "\n";
    }
    if (methodsWord != 0) {
      // The version service says 5.8: a 12-byte copy of both records.
      const auto* copy = reinterpret_cast<const uint32_t*>(uintptr_t(record[methodsWord]));
      const uint32_t shrunk[6] = {0x11, 0x12, 0x13, 0x21, 0x22, 0x23};
      if (copy == methods || copy == nullptr || !std::equal(shrunk, shrunk + 6, copy)) {
        problems += what + "the method array is not a 12-byte copy\n";
      }
    }
    return problems;
  }

  bool RanOnManyThreads() {
    std::vector<std::thread> threads;
    std::vector<std::string> problems(kThreads);
    Barrier start(kThreads), between(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.Wait();
        problems[t] += RunThread(t, 0);
        between.Wait();
        if (t == 0) lookupsAfterFirstRound_ = host_.lookups().size();
        between.Wait();
        problems[t] += RunThread(t, 1);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(problems[t], "") << "thread " << t;
    return !HasFailure();
  }

  std::vector<std::string> inputs_[kThreads];
  std::vector<HostString*> strings_[kThreads];
  std::vector<HostString*> results_[kThreads];
  standin::TextEncodingObject* encodings_[kThreads] = {};
  std::mutex expectedMutex_;
  std::map<std::pair<std::string, std::vector<uint32_t>>, int> expectedCalls_;
  size_t lookupsAfterFirstRound_ = 0;
};

// The exemptions for DRD name what the plug-in has: every atomic named, and a cache slot for each binding with a
// key, so that a renamed or added atomic shows here rather than as a race report.
TEST_F(ConcurrencyTest, TheAtomicsExemptedFromDrdAreThePlugInsOwn) {
  std::vector<standin::ObjectSymbol> objects;
  std::string error;
  if (!standin::ReadObjectSymbols(PluginPath(), &objects, &error)) GTEST_SKIP() << error;
  std::set<std::string> named;
  size_t slots = 0;
  for (const standin::ObjectSymbol& object : objects) {
    if (kNamedAtomics.count(LastName(object.demangled)) != 0) named.insert(LastName(object.demangled));
    slots += IsPluginAtomic(object.demangled) && LastName(object.demangled) == "slot";
  }
  EXPECT_EQ(named, kNamedAtomics);
  size_t keyed = 0;
  for (const zova::BindingRow& binding : zova::BindingRows()) keyed += binding.key != nullptr;
  EXPECT_EQ(slots, keyed);
}

TEST_F(ConcurrencyTest, FirstCallsOnEightThreadsAtOnceGiveWhatOneThreadWould) {
  const uint32_t kEncodings[] = {standin::kEncodingUTF8, standin::kEncodingLatin1, standin::kEncodingUTF16LE};
  for (int t = 0; t < kThreads; ++t) encodings_[t] = host_.NewTextEncoding(kEncodings[t % 3]);
  host_.SetLookupDelay(kLookupDelay);
  host_.SetLookupMeeting(kMeetingKey, kThreads, kMeetingBound);
  host_.ClearRecord();
  ASSERT_TRUE(RanOnManyThreads());

  // Every key was asked for by some threads, at most once by each: a thread that asked stored the answer, and
  // once stored it is never asked for again; the second round asked nothing.
  EXPECT_EQ(host_.lookups().size(), lookupsAfterFirstRound_) << "a cached service was looked up again";
  std::map<std::string, size_t> asked;
  for (const std::string& key : host_.lookups()) asked[key] += 1;
  for (const auto& [key, count] : asked) EXPECT_LE(count, size_t(kThreads)) << key;
  for (const zova::BindingRow& binding : zova::BindingRows()) {
    if (binding.key != nullptr && std::strcmp(binding.key, "PluginRegisterMethod") != 0) {
      EXPECT_GE(asked[binding.key], 1u) << binding.key;
    }
  }
  // The first calls really raced: every thread was inside the first lookup of the lock service at once.
  EXPECT_EQ(asked[kMeetingKey], size_t(kThreads)) << "the threads did not meet in their first calls";

  // Each service call arrived once per call made, with its arguments unchanged.
  std::map<std::pair<std::string, std::vector<uint32_t>>, int> recorded;
  for (const standin::ServiceCall& call : host_.calls()) {
    if (expectedCalls_.count({call.service, call.words}) != 0) recorded[{call.service, call.words}] += 1;
  }
  for (const auto& [call, count] : expectedCalls_) {
    std::string words;
    for (uint32_t w : call.second) words.append(" ").append(std::to_string(w));  // not " " + ...: a false -Wrestrict at -O3
    EXPECT_EQ(recorded[call], count) << call.first << "(" << words << " )";
  }

  // The host's view: no misuse, every input back to its one reference, each result with the receiver's only.
  for (const standin::Misuse& misuse : host_.misuses()) ADD_FAILURE() << misuse.service << " " << misuse.what;
  for (int t = 0; t < kThreads; ++t) {
    for (HostString* input : strings_[t]) EXPECT_EQ(input->refCount, 1);
    EXPECT_EQ(results_[t].size(), kRounds * std::size(kCodecCases));
    for (HostString* result : results_[t]) EXPECT_EQ(result->refCount, 1);
  }
}

}  // namespace
}  // namespace zova_test
