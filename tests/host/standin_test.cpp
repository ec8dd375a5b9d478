// The stand-in host's own machinery, which every other test relies on: declarations, guard pages, sentinels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "standin/declaration.h"
#include "standin/fault_report.h"
#include "standin/host.h"

namespace {

using standin::ParseDeclaration;

TEST(DeclarationTest, ParsesNamesTypesDefaultsAndResult) {
  auto d = ParseDeclaration("DecodeBase64(data As String, encoding as TextEncoding = nil) As String");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->name, "DecodeBase64");
  ASSERT_EQ(d->parameters.size(), 2u);
  EXPECT_EQ(d->parameters[0].name, "data");
  EXPECT_EQ(d->parameters[0].type, "String");
  EXPECT_FALSE(d->parameters[0].defaultText);
  EXPECT_EQ(d->parameters[1].type, "TextEncoding");
  // value_or turns an absent default into an empty string, so a lost default shows up as a failed
  // comparison and not as an access to an empty optional.
  EXPECT_EQ(d->parameters[1].defaultText.value_or(""), "nil");
  EXPECT_EQ(d->resultType, "String");
  // Of the two parameters just one lacks a default, hence 1.
  EXPECT_EQ(d->RequiredCount(), 1u);

  auto e = ParseDeclaration("EncodeBase64(data As String, lineWrap As Integer = 76) As String");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->parameters[1].defaultText.value_or(""), "76");

  // Spaces inside the parentheses and a lower-case "as" must parse too; with no defaults, both
  // parameters are required.
  auto f = ParseDeclaration("DefineEncoding( s as String, enc as TextEncoding ) as String");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->parameters.size(), 2u);
  EXPECT_EQ(f->RequiredCount(), 2u);

  // A declaration without a result is valid and leaves resultType empty, unlike "F(x As String)
  // As" below, where the type is missing after the keyword.
  auto g = ParseDeclaration("Beep()");
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->parameters.empty());
  EXPECT_TRUE(g->resultType.empty());
}

TEST(DeclarationTest, RejectsMalformedText) {
  for (const char* text : {"", "NoParens", "F(x String) As String", "F(x As) As String", "F(x As String,) As String",
                           "F(x As String = ) As String", "(x As String)", "F(x As String) As", "F(x As String) String"}) {
    // Declared inside the loop so that a message left by one text cannot satisfy the check for the
    // next.
    std::string error;
    EXPECT_FALSE(ParseDeclaration(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// Lengths around a page, and around the 4 MiB from which buffers are laid out for huge pages.
constexpr int kLayoutLengths[] = {0, 1, 4093, 4094, 4095, 5000, (4 << 20) - 3, (4 << 20) - 2, (5 << 20) + 7};

TEST(StandInStringTest, GuardPageFaultsRightAfterTheEndingByte) {
  standin::ExplainFaults();
  standin::Host host({/*guardPages=*/true, /*sentinelFill=*/true, 0x5C});
  // A buffer holds a prefix byte, the text and an ending byte, so length 4094 fills 4096 bytes
  // exactly, with 4093 and 4095 falling on either side. In the same way (4 << 20) - 2 fills
  // exactly 4 MiB.
  for (int length : kLayoutLengths) {
    standin::HostString* s = host.BuildString(nullptr, length);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->byteLength, length);
    EXPECT_EQ(s->refCount, 1);
    // Text starts at buffer[1], so the inclusive bound also covers the ending byte at buffer[1 +
    // length]. ASSERT stops at the first wrong byte, where EXPECT could print millions of failures
    // for the long strings.
    for (int i = 0; i <= length; ++i) ASSERT_EQ(s->buffer[1 + i], 0x5C) << "sentinel at " << i;
    s->buffer[1 + length] = 0;  // the ending byte is the host's own and may be written
    // The death test runs the write in a child process, so the loop goes on in this one. Faults
    // are numbered from the start of the text: buffer[2 + length] is text byte length + 1, which
    // is byte 1 for an empty string.
    EXPECT_DEATH(s->buffer[2 + length] = 0, "write at byte " + std::to_string(length + 1) + " .*past the end")
        << "length " << length;
  }
}

// What a plug-in may touch of a guarded string, step by step: each step changes the string's references or
// mode, then reads or writes its text, which either works or faults with the explanation given.
struct AccessStep {
  // Label for SCOPED_TRACE, naming the step in a failure message.
  const char* what;
  // Runs in the test process itself, so its effect on the string carries over to the following
  // steps.
  std::function<void(standin::Host&, standin::HostString*)> change;
  bool write;
  // Otherwise a regular expression that the death test matches against the fault's explanation.
  const char* fault;  // nullptr: the touch works
};

// Reads the first byte and writes the last, so a successful write leaves the 'a' that later reads
// expect. For the eight-byte text of WalkSteps the write lands on byte 7, the number in the
// expected messages. The text must not be empty, or the write would hit the prefix byte. Volatile
// keeps the compiler from dropping the store.
void Touch(standin::HostString* s, bool write) {
  volatile unsigned char* text = s->buffer + 1;
  if (write) {
    text[s->byteLength - 1] = 'z';
  } else {
    EXPECT_EQ(text[0], 'a');
  }
}

// Takes one string through the steps in order, so each step starts from the references and mode
// the previous ones left; reordering a list changes what it tests.
void WalkSteps(const std::vector<AccessStep>& steps) {
  standin::ExplainFaults();
  standin::Host host({/*guardPages=*/true, /*sentinelFill=*/true, 0x5C});
  standin::HostString* s = host.NewString("abcdefgh");
  for (const AccessStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(host, s);
    if (step.fault == nullptr) {
      Touch(s, step.write);
    } else {
      // Just the touch runs in the child process. It reads byteLength and buffer from the handle
      // first, so the handle must stay readable even after the text's pages are closed.
      EXPECT_DEATH(Touch(s, step.write), step.fault);
    }
  }
}

TEST(StandInStringTest, StringsMadeWithoutContentsReadAsZeroWithoutASentinel) {
  // Fresh pages and calloc blocks are zero already; the host writes no fill of its own.
  for (bool guarded : {false, true}) {
    standin::Host host({guarded, /*sentinelFill=*/false});
    for (int length : kLayoutLengths) {
      standin::HostString* s = host.BuildString(nullptr, length);
      ASSERT_NE(s, nullptr);
      // The prefix is a single byte: length 1 gives 1, while 4093 gives 255.
      EXPECT_EQ(s->buffer[0], length > 255 ? 255 : length);
      int nonZero = 0;
      // Counting first and checking once gives a single failure per length instead of one per
      // byte.
      for (int i = 0; i <= length; ++i) nonZero += s->buffer[1 + i] != 0;
      EXPECT_EQ(nonZero, 0) << "length " << length << (guarded ? ", guarded" : "");
    }
  }
}

auto Lock = [](standin::Host& host, standin::HostString* s) { host.LockString(s); };
auto Unlock = [](standin::Host& host, standin::HostString* s) { host.UnlockString(s); };
// For steps that try another kind of touch in the state the previous step left.
auto Nothing = [](standin::Host&, standin::HostString*) {};

// The references go 1, 2, 1, 0. The last step changes nothing, because a further unlock would be a
// misuse of a string already released.
TEST(StandInStringTest, AReleasedStringsPagesFault) {
  WalkSteps({
      {"living", Nothing, false, nullptr},
      {"locked once more", Lock, true, nullptr},
      {"back to one reference", Unlock, false, nullptr},
      {"released: read", Unlock, false, "read at byte 0 of the text of string #1 .*after it was released"},
      {"released: write", Nothing, true, "write at byte 7 .*after it was released"},
  });
}

TEST(StandInStringTest, StrictLockOpensABorrowedStringOnlyFromALockToItsUnlock) {
  // ASSERT_TRUE returns from this lambda alone, so after a failure the remaining steps still run.
  auto strict = [](standin::Host& host, standin::HostString* s) { ASSERT_TRUE(host.CloseUntilLocked(s)); };
  constexpr const char* kNoLock = "read at byte 0 .*held no lock of its own";
  // The nested lock and unlock show that locks are counted: the inner unlock leaves the first lock
  // in force and the text readable, and the next Unlock closes it again. Ending the mode then
  // allows reads and writes with no lock held.
  WalkSteps({
      {"before any lock", strict, false, kNoLock},
      {"locked: read", Lock, false, nullptr},
      {"locked: write", Nothing, true, "write at byte 7 .*only to be read"},
      {"locked twice, unlocked once", [](standin::Host& h, standin::HostString* s) { h.LockString(s); h.UnlockString(s); },
       false, nullptr},
      {"after the matching unlock", Unlock, false, kNoLock},
      {"strict-lock mode ended: read", [](standin::Host& h, standin::HostString* s) { h.EndStrictLock(s); }, false,
       nullptr},
      {"strict-lock mode ended: write", Nothing, true, nullptr},
  });
}

TEST(StandInStringTest, StrictLockNeedsGuardPages) {
  standin::Host host;
  // The refusal is just a false return, so a test that ignored it would go on without the strict
  // checks.
  EXPECT_FALSE(host.CloseUntilLocked(host.NewString("abc")));
}

TEST(StandInStringTest, BlankStringsAreZeroEvenWhereStringsGetASentinelAndCanBeCutShort) {
  standin::Host host({/*guardPages=*/true, /*sentinelFill=*/true, 0x5C});
  standin::HostString* s = host.NewBlankString(300);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Text(), std::string(300, '\0'));
  EXPECT_TRUE(host.IsString(s));
  EXPECT_FALSE(s->madeByPlugin);
  for (int i = 0; i < 300; ++i) s->buffer[1 + i] = 'x';
  // 256 is the first length that does not fit the prefix byte; stored without the cap it would
  // wrap to 0.
  standin::Host::ShortenString(s, 256);
  EXPECT_EQ(s->Text(), std::string(256, 'x'));
  EXPECT_EQ(s->buffer[0], 255) << "the prefix byte caps at 255";
  EXPECT_EQ(s->buffer[1 + 256], 0) << "a new ending byte";
  standin::Host::ShortenString(s, 3);
  EXPECT_EQ(s->buffer[0], 3);
  // The length is now 3, so asking for 10 must change nothing, even though the buffer once held
  // 300 bytes.
  standin::Host::ShortenString(s, 10);
  EXPECT_EQ(s->Text(), "xxx") << "never longer again";
  EXPECT_EQ(host.NewBlankString(-1), nullptr);
}

// With recording on, the three calls are the two builds and the unlock, and the lookup is kept
// apart. With it off both lists stay empty, yet the refused build still counts as a misuse and in
// the string requests.
TEST(StandInStringTest, WithoutRecordingOnlyStringRequestsAndMisusesAreKept) {
  for (bool recording : {true, false}) {
    standin::Host host;
    host.SetRecording(recording);
    host.Lookup("ZOVABuildString");
    standin::HostString* made = host.BuildString(nullptr, 5);
    EXPECT_EQ(host.BuildString(nullptr, -4), nullptr);
    host.UnlockString(made);
    EXPECT_EQ(host.lookups().size(), recording ? 1u : 0u);
    EXPECT_EQ(host.calls().size(), recording ? 3u : 0u);
    EXPECT_EQ(host.misuses().size(), 1u) << "the negative length";
    EXPECT_EQ(host.stringRequests().asked, 2u);
    EXPECT_EQ(host.stringRequests().refused, 1u);
    EXPECT_EQ(host.stringRequests().lastRefusedLength, -4);
    // Clearing the record resets the request counters too, not just the lists.
    host.ClearRecord();
    EXPECT_EQ(host.stringRequests().asked, 0u);
  }
}

TEST(StandInStringTest, RetaggingInPlaceTakesOnlyAPluginsStringThatNoOneElseHolds) {
  standin::Host host;
  host.SetRetagInPlace(true);
  standin::TextEncodingObject* latin1 = host.NewTextEncoding(standin::kEncodingLatin1);
  // BuildString stands for a string the plug-in made, with one reference; NewString further down
  // stands for one the host passed in.
  standin::HostString* decoded = host.BuildString("abc", 3);
  EXPECT_EQ(host.DefineEncoding(decoded, latin1), decoded);
  EXPECT_EQ(decoded->refCount, 2) << "the receiver's reference beside the plug-in's";
  EXPECT_EQ(decoded->encoding, standin::kEncodingLatin1);

  standin::HostString* shared = host.BuildString("abc", 3);
  // The second reference makes the count 2, which forces a copy and leaves the shared string's
  // encoding alone.
  host.LockString(shared);
  standin::HostString* sharedTagged = host.DefineEncoding(shared, latin1);
  EXPECT_NE(sharedTagged, shared) << "someone else holds a reference";
  EXPECT_EQ(shared->encoding, standin::kNoEncoding);

  // This string has a single reference as well, so here its origin alone rules out retagging in
  // place.
  standin::HostString* argument = host.NewString("abc");
  EXPECT_NE(host.DefineEncoding(argument, latin1), argument) << "the caller's own string";
  EXPECT_EQ(argument->encoding, standin::kNoEncoding);
}

TEST(StandInStringTest, ReferenceCountsAndMisuseAreRecorded) {
  standin::Host host;
  standin::HostString* s = host.NewString("abc", standin::kEncodingUTF8);
  EXPECT_EQ(s->Text(), "abc");
  EXPECT_EQ(s->buffer[0], 3);
  EXPECT_EQ(s->buffer[4], 0);
  host.LockString(s);
  EXPECT_EQ(s->refCount, 2);
  host.UnlockString(s);
  // The count goes 2, 1, 0: the second unlock gives up the creating reference, which is legal, so
  // no misuse is recorded yet.
  host.UnlockString(s);
  EXPECT_EQ(s->refCount, 0);
  EXPECT_TRUE(host.misuses().empty());
  host.UnlockString(s);
  // The host's own address is not a string; the call must be recorded as a misuse and not followed
  // as a handle.
  host.LockString(reinterpret_cast<standin::HostString*>(&host));
  ASSERT_EQ(host.misuses().size(), 2u);
  EXPECT_EQ(s->refCount, 0) << "an unlock too many changes nothing";
}

TEST(StandInStringTest, DefineEncodingCopiesTheBytesWithTheEncodingAttached) {
  standin::Host host;
  // The explicit length 3 keeps the embedded zero; built from the bare literal, the text would end
  // after "a".
  standin::HostString* s = host.NewString(std::string("a\0b", 3));
  // Retagging in place is not switched on here, so the result is a separate string with its own
  // single reference.
  standin::HostString* tagged = host.DefineEncoding(s, host.NewTextEncoding(standin::kEncodingLatin1));
  ASSERT_NE(tagged, nullptr);
  EXPECT_NE(tagged, s);
  EXPECT_EQ(tagged->Text(), std::string("a\0b", 3));
  EXPECT_EQ(tagged->encoding, standin::kEncodingLatin1);
  EXPECT_EQ(tagged->refCount, 1);
  EXPECT_EQ(s->refCount, 1) << "the argument stays the caller's";
  EXPECT_EQ(host.DefineEncoding(s, nullptr)->encoding, standin::kNoEncoding);
}

// The meeting holds the first caller of its key until the others arrive; other keys pass; a caller that waits
// alone is let go when the bound has passed, so a thread that never comes cannot hang a test.
TEST(LookupMeetingTest, HoldsTheFirstCallersUntilAllHaveArrivedOrTheBoundHasPassed) {
  standin::Host host;
  // The 30-second bound is far longer than the 50 ms pause below, so the first caller cannot be
  // let go by time during the check.
  host.SetLookupMeeting("ZOVALockString", 2, std::chrono::seconds(30));
  std::atomic<bool> firstReturned{false};
  std::thread first([&] {
    EXPECT_NE(host.Lookup("ZOVALockString"), nullptr);
    firstReturned = true;
  });
  EXPECT_NE(host.Lookup("ZOVABuildString"), nullptr);  // another key does not wait
  // Gives the thread time to reach the meeting. If it starts late the flag is still false, so a
  // slow machine cannot fail the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(firstReturned) << "the first caller went on alone";
  // This second arrival completes the meeting and must come before join, which would otherwise
  // wait out the whole bound.
  EXPECT_NE(host.Lookup("ZOVALockString"), nullptr);
  first.join();
  EXPECT_TRUE(firstReturned);

  standin::Host alone;
  // Two callers are expected but one comes; the lookup must still return the service, not null,
  // after the bound.
  alone.SetLookupMeeting("ZOVALockString", 2, std::chrono::milliseconds(20));
  EXPECT_NE(alone.Lookup("ZOVALockString"), nullptr);  // returns once 20 ms have passed
}

}  // namespace
