// zova-host at its limits, run as a user runs it: files read at their size up to what a host string and this
// 32-bit host can hold, results too long to be made, files of every kind read whole, and standard output
// that refuses its bytes. Large inputs are sparse files: their holes cost no disk, and zova-host reads
// only the data between them.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/process_runner.h"

namespace zova_test {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kLongestString = 2147483647;
// An address-space limit that zova-host starts under with room to spare (it starts in 6 MiB).
constexpr size_t kSmallAddressSpace = 256 << 20;

// Built with AddressSanitizer, zova-host reserves hundreds of MiB of shadow memory before it starts: no run under
// a small address-space limit gets as far as its own code.
#if ZOVA_SANITIZED
#define ZOVA_SKIP_UNDER_SMALL_ADDRESS_SPACES() \
  GTEST_SKIP() << "a sanitizer build of zova-host cannot start within a small address-space limit"
#else
#define ZOVA_SKIP_UNDER_SMALL_ADDRESS_SPACES() static_cast<void>(0)
#endif

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LimitsTest : public ::testing::Test {
 protected:
  // A file of `size` bytes, all hole, with `pieces` of data written at their offsets.
  std::string Sparse(const std::string& name, uint64_t size, const std::vector<std::pair<uint64_t, std::string>>& pieces = {}) {
    const std::string path = scratch_.path() + "/" + name;
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
    const int fd = open(path.c_str(), O_WRONLY);
    for (const auto& [offset, bytes] : pieces) {
      EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
    }
    close(fd);
    return path;
  }

  ScratchDirectory scratch_;
};

struct FailedRun {
  std::vector<std::string> arguments;
  RunOptions options;
  int exitStatus;
  std::string err;  // the whole of standard error
};

void ExpectFailedRun(const FailedRun& c) {
  Ran ran = RunZovaHost(c.arguments, c.options);
  const std::string shown = ::testing::PrintToString(c.arguments);
  EXPECT_EQ(ran.signal, 0) << shown;
  EXPECT_EQ(ran.exitStatus, c.exitStatus) << shown << "\n" << ran.err;
  EXPECT_EQ(ran.out, "") << shown;
  EXPECT_EQ(ran.err, c.err) << shown;
}

TEST_F(LimitsTest, AFileLongerThanAHostStringHoldsIsNamedWithItsSize) {
  const std::string justOver = Sparse("just-over.bin", kLongestString + 1);
  const std::string far = Sparse("far-over.bin", 2500 * kMiB);
  const std::string limit = ", and a host string holds at most 2147483647\n";
  RunOptions fromFar;
  fromFar.inputFile = far;
  const FailedRun cases[] = {
      {{"call", "EncodeBase64", "@" + justOver}, {}, 2,
       "zova-host: cannot read " + justOver + ": it holds 2147483648 bytes" + limit},
      {{"call", "EncodeBase64", "@" + far}, {}, 2, "zova-host: cannot read " + far + ": it holds 2621440000 bytes" + limit},
      {{"call", "EncodeBase64", "@-"}, fromFar, 2, "zova-host: cannot read standard input: it holds 2621440000 bytes" + limit},
      {{"call", "DecodeBase64"}, fromFar, 2, "zova-host: cannot read standard input: it holds 2621440000 bytes" + limit},
  };
  for (const FailedRun& c : cases) ExpectFailedRun(c);
}

TEST_F(LimitsTest, InputThisHostCannotHoldIsNamedWithItsSize) {
  ZOVA_SKIP_UNDER_SMALL_ADDRESS_SPACES();
  const std::string large = Sparse("large.bin", 300 * kMiB);
  const std::string longest = Sparse("longest.bin", kLongestString);
  RunOptions small;
  small.addressSpaceLimit = kSmallAddressSpace;
  RunOptions smallFromLarge = small;
  smallFromLarge.inputFile = large;
  const std::string cannot = " bytes in memory\n";
  const FailedRun cases[] = {
      {{"call", "EncodeBase64", "@" + large}, small, 2,
       "zova-host: cannot read " + large + ": this 32-bit host could not hold its 314572800" + cannot},
      {{"call", "EncodeBase64", "@" + longest}, small, 2,
       "zova-host: cannot read " + longest + ": this 32-bit host could not hold its 2147483647" + cannot},
      {{"call", "EncodeBase64", "@-"}, smallFromLarge, 2,
       "zova-host: cannot read standard input: this 32-bit host could not hold its 314572800" + cannot},
  };
  for (const FailedRun& c : cases) ExpectFailedRun(c);

  // A pipe has no size to read at, but once it has ended it is held to the same one string as a file.
  RunOptions tiny;
  tiny.addressSpaceLimit = 32 << 20;
  tiny.input = std::string(40 << 20, 'p');
  Ran piped = RunZovaHost({"call", "EncodeBase64"}, tiny);
  EXPECT_EQ(piped.exitStatus, 2) << piped.err;
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err, "zova-host: cannot read standard input: this 32-bit host could not hold its 41943040" + cannot);
}

TEST_F(LimitsTest, APipeReachesTheSameLimitAsAFile) {
  ZOVA_SKIP_UNDER_SMALL_ADDRESS_SPACES();
  // 36 MiB that URL-component encoding hands back unchanged: the input and the result, each once, fit in 96 MiB
  // beside zova-host's own 6. A block that doubled as the pipe filled would have reached 64 MiB before its copy
  // into the string, and both would not.
  const std::string bytes(36 << 20, 'p');
  const std::string file = scratch_.Write("plain.txt", bytes);
  RunOptions fromPipe, fromFile;
  fromPipe.addressSpaceLimit = fromFile.addressSpaceLimit = 96 << 20;
  fromPipe.input = bytes;
  fromFile.inputFile = file;
  for (const RunOptions& options : {fromPipe, fromFile}) {
    Ran ran = RunZovaHost({"call", "EncodeURLComponent"}, options);
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    EXPECT_TRUE(ran.out == bytes) << ran.out.size() << " bytes came back";
  }
}

TEST_F(LimitsTest, ANilResultSaysWhatTheHostSaw) {
  ZOVA_SKIP_UNDER_SMALL_ADDRESS_SPACES();
  // 100 MiB encodes to 139810136 characters and 1839607 line breaks of two bytes: 143489350 bytes, which
  // do not fit beside the input in 200 MiB.
  const std::string hundred = Sparse("hundred.bin", 100 * kMiB);
  // Every zero byte becomes "%00": 3 x 800 MiB is past what a host string holds.
  const std::string eightHundred = Sparse("eight-hundred.bin", 800 * kMiB);
  RunOptions small;
  small.addressSpaceLimit = 200 << 20;
  const std::string tooLong =
      " returned nil without asking the host for a string, as a codec does when its result would be longer than "
      "2147483647 bytes, the most a host string holds\n";
  const FailedRun cases[] = {
      {{"call", "EncodeBase64", "@" + hundred}, small, 1,
       "zova-host: EncodeBase64 returned nil: the host could not create its result string of 143489350 bytes (this "
       "32-bit host has no room left for it)\n"},
      {{"call", "EncodeURLComponent", "@" + eightHundred}, {}, 1, "zova-host: EncodeURLComponent" + tooLong},
      {{"--plugin", ZOVA_FAULTY_PLUGIN_PATH, "call", "Nothing", "abc"}, {}, 1, "zova-host: Nothing" + tooLong},
  };
  for (const FailedRun& c : cases) ExpectFailedRun(c);
}

TEST_F(LimitsTest, FilesOfEveryKindAreReadWhole) {
  // Data at the start, across a page boundary in the middle, and at the very end, with holes between.
  const uint64_t size = 3 * kMiB + 5;
  const std::string sparse = Sparse("islands.bin", size, {{0, "start"}, {kMiB + 4090, std::string(8000, 'm')}, {size - 3, "end"}});
  const std::string text = scratch_.Write("text.txt", "line one\r\nline two\n");
  const std::string empty = scratch_.Write("empty", "");
  struct Case {
    std::string what;
    std::vector<std::string> arguments;  // after "call Copy"
    std::string inputFile;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"a sparse file", {"@" + sparse}, "", FileBytes(sparse)},
      {"a text file", {"@" + text}, "", FileBytes(text)},
      {"an empty file", {"@" + empty}, "", ""},
      {"a file as standard input", {"@-"}, sparse, FileBytes(sparse)},
      {"a file as standard input, by default", {}, text, FileBytes(text)},
      // Sized 0 though it holds text.
      {"a file of /proc", {"@/proc/version"}, "", FileBytes("/proc/version")},
  };
  // Sized 4096 though it holds a few bytes.
  if (std::filesystem::exists("/sys/devices/system/cpu/online")) {
    cases.push_back({"a file of /sys", {"@/sys/devices/system/cpu/online"}, "", FileBytes("/sys/devices/system/cpu/online")});
  }
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--plugin", ZOVA_FAULTY_PLUGIN_PATH, "call", "Copy"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunOptions options;
    options.inputFile = c.inputFile;
    Ran ran = RunZovaHost(arguments, options);
    EXPECT_EQ(ran.exitStatus, 0) << c.what << ": " << ran.err;
    EXPECT_EQ(ran.out.size(), c.expected.size()) << c.what;
    EXPECT_TRUE(ran.out == c.expected) << c.what;
  }
}

TEST(WriteTest, EveryFailedWriteToStandardOutputIsReportedWithExitTwo) {
  RunOptions full;
  full.outputFile = "/dev/full";
  const std::string noSpace = "to standard output: No space left on device\n";
  const std::vector<std::string> cases[] = {
      {"--help"}, {"--version"}, {"list"}, {"check"}, {"call", "EncodeBase64", "abc"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    Ran ran = RunZovaHost(arguments, full);
    const bool call = arguments[0] == "call";
    EXPECT_EQ(ran.exitStatus, 2) << arguments[0];
    EXPECT_EQ(ran.err, "zova-host: cannot write " + std::string(call ? "the result " : "") + noSpace) << arguments[0];
  }
  // -v speaks on standard error first; the failure still ends the run.
  Ran verbose = RunZovaHost({"-v", "list"}, full);
  EXPECT_EQ(verbose.exitStatus, 2);
  EXPECT_TRUE(verbose.err.ends_with("zova-host: cannot write " + noSpace)) << verbose.err;
  // Nothing to write cannot fail.
  Ran empty = RunZovaHost({"call", "EncodeBase64", ""}, full);
  EXPECT_EQ(empty.exitStatus, 0) << empty.err;
  EXPECT_EQ(empty.err, "");
}

}  // namespace
}  // namespace zova_test
