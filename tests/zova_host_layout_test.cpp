// Where zova-host finds its plug-in (beside itself as built, under lib/ as installed, $ZOVA_PLUGIN, --plugin),
// and that `cmake --install` and `cpack -G DEB` lay the two files out so that it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "process_runner.h"

namespace zova_test {
namespace {

namespace fs = std::filesystem;

// The two plug-ins register different first functions, so the first line of list tells which one
// was loaded.
constexpr char kFirstDeclaration[] = "EncodeBase64(data As String, lineWrap As Integer = 76) As String\n";
constexpr char kFaultyFirstDeclaration[] = "Echo(data As String, encoding As TextEncoding = nil) As String\n";

// The newline is kept, to match the constants above. In text without one, find gives npos, npos +
// 1 wraps to 0 and the result is empty, so an unfinished line equals neither constant.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

TEST(PluginLocationTest, EnvironmentVariableThenOptionOverrideTheDefault) {
  RunOptions faulty;
  faulty.environment["ZOVA_PLUGIN"] = ZOVA_FAULTY_PLUGIN_PATH;
  EXPECT_EQ(FirstLine(RunZovaHost({"list"}).out), kFirstDeclaration) << "built: the plug-in beside zova-host";
  EXPECT_EQ(FirstLine(RunZovaHost({"list"}, faulty).out), kFaultyFirstDeclaration);
  // The environment still names the faulty plug-in here, so getting the shipped one shows that
  // --plugin wins.
  EXPECT_EQ(FirstLine(RunZovaHost({"--plugin", ZOVA_PLUGIN_PATH, "list"}, faulty).out), kFirstDeclaration);
  RunOptions empty;
  empty.environment["ZOVA_PLUGIN"] = "";
  EXPECT_EQ(FirstLine(RunZovaHost({"list"}, empty).out), kFirstDeclaration) << "an empty variable names nothing";
}

TEST(PluginLocationTest, FoundFromTheExecutablesOwnPlaceNotTheWorkingDirectory) {
  ScratchDirectory scratch;
  const fs::path bin = fs::path(scratch.path()) / "bin";
  fs::create_directories(bin);
  // The copy makes the scratch bin directory the executable's own place, away from the plug-in in
  // the build tree.
  fs::copy_file(ZOVA_HOST_PATH, bin / "zova-host");
  RunOptions elsewhere;
  elsewhere.environment["ZOVA_PLUGIN"] = std::nullopt;
  // The working directory does hold a plug-in, so a search there would succeed and the status 2
  // expected below would not appear.
  elsewhere.directory = fs::path(ZOVA_PLUGIN_PATH).parent_path().string();  // beside the shipped plug-in

  Ran alone = RunProgram((bin / "zova-host").string(), {"list"}, elsewhere);
  EXPECT_EQ(alone.exitStatus, 2);
  // The message names both places in the order they are tried: beside the executable first, then
  // lib/zova-codecs under the parent of bin.
  EXPECT_EQ(alone.err, "zova-host: no plug-in found beside zova-host: looked for " + (bin / "zova_codecs.so").string() +
                           " and " + (fs::path(scratch.path()) / "lib/zova-codecs/zova_codecs.so").string() +
                           "\nName one with --plugin FILE or the environment variable ZOVA_PLUGIN.\n");

  // The installed layout: <prefix>/bin/zova-host and <prefix>/lib/zova-codecs/zova_codecs.so.
  const fs::path lib = fs::path(scratch.path()) / "lib" / "zova-codecs";
  fs::create_directories(lib);
  fs::copy_file(ZOVA_PLUGIN_PATH, lib / "zova_codecs.so");
  Ran installed = RunProgram((bin / "zova-host").string(), {"list"}, elsewhere);
  EXPECT_EQ(installed.exitStatus, 0) << installed.err;
  EXPECT_EQ(FirstLine(installed.out), kFirstDeclaration);

  // Beside it wins over lib/.
  fs::copy_file(ZOVA_FAULTY_PLUGIN_PATH, bin / "zova_codecs.so");
  // Both places are filled now, and the faulty plug-in lies beside the executable so that its
  // first line shows which was taken.
  EXPECT_EQ(FirstLine(RunProgram((bin / "zova-host").string(), {"list"}, elsewhere).out), kFaultyFirstDeclaration);
}

TEST(InstallTest, InstallPutsZovaHostAndThePluginUnderThePrefix) {
  ScratchDirectory scratch;
  // cmake --install copies what is already built and builds nothing, so the build tree has to be
  // complete before this test runs.
  Ran install = RunProgram(ZOVA_CMAKE_COMMAND, {"--install", ZOVA_BINARY_DIR, "--prefix", scratch.path()});
  ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
  const fs::path prefix = scratch.path();
  EXPECT_TRUE(fs::exists(prefix / "lib/zova-codecs/zova_codecs.so"));
  EXPECT_TRUE(fs::exists(prefix / "share/doc/zova-codecs/host-interface.md"));
  // ZOVA_PLUGIN is given no value, so that the plug-in has to be found through the installed
  // layout.
  Ran ran = RunProgram((prefix / "bin/zova-host").string(), {"call", "EncodeBase64", "abc"}, {{}, {{"ZOVA_PLUGIN", std::nullopt}}, {}});
  EXPECT_EQ(ran.exitStatus, 0) << ran.err;
  // The three bytes of "abc" make exactly four Base64 characters, without padding. The comparison
  // also shows that call adds no newline to the result.
  EXPECT_EQ(ran.out, "YWJj");
}

TEST(InstallTest, CpackMakesAnI386DebianPackageOfTheSameFiles) {
  if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  ScratchDirectory scratch;
  // cpack reads its configuration from the working directory, hence the build directory as the
  // third member; -B sends the package to the scratch directory.
  Ran cpack = RunProgram(ZOVA_CPACK_COMMAND, {"-G", "DEB", "-B", scratch.path()}, {{}, {}, ZOVA_BINARY_DIR});
  ASSERT_EQ(cpack.exitStatus, 0) << cpack.out << cpack.err;
  std::string package;
  // The package is found by its extension, so the test does not depend on the file name cpack
  // gives it.
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    if (entry.path().extension() == ".deb") package = entry.path().string();
  }
  ASSERT_FALSE(package.empty()) << cpack.out;
  EXPECT_EQ(RunProgram("/usr/bin/dpkg-deb", {"-f", package, "Architecture"}).out, "i386\n");
  EXPECT_EQ(RunProgram("/usr/bin/dpkg-deb", {"-f", package, "Package"}).out, "zova-codecs\n");
  const std::string contents = RunProgram("/usr/bin/dpkg-deb", {"-c", package}).out;
  // dpkg-deb -c lists paths relative to the package root, hence the leading "./".
  for (const char* file : {"./usr/bin/zova-host", "./usr/lib/zova-codecs/zova_codecs.so"}) {
    EXPECT_NE(contents.find(file), std::string::npos) << file << " in\n" << contents;
  }
  // Unpacked, the package's zova-host finds the package's plug-in.
  const std::string root = scratch.path() + "/root";
  // -x only unpacks the files and installs nothing, so no root rights are needed. Under the new
  // directory, usr plays the part of the prefix.
  ASSERT_EQ(RunProgram("/usr/bin/dpkg-deb", {"-x", package, root}).exitStatus, 0);
  Ran ran = RunProgram(root + "/usr/bin/zova-host", {"list"}, {{}, {{"ZOVA_PLUGIN", std::nullopt}}, {}});
  EXPECT_EQ(FirstLine(ran.out), kFirstDeclaration) << ran.err;
}

}  // namespace
}  // namespace zova_test
