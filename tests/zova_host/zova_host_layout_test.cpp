// Where zova-host finds its plug-in (beside itself as built, under lib/ as installed, $ZOVA_PLUGIN, --plugin),
// and that `cmake --install` and `cpack -G DEB` lay the two files out so that it does, with their documents, and
// put the plug-in kit in a package of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/process_runner.h"

namespace zova_test {
namespace {

namespace fs = std::filesystem;

// Runs zova-host from the build tree, from an installed prefix and from an unpacked Debian
// package, and tells which plug-in it loaded by the first line that list prints. Install and
// MakePackages lay the files out in a scratch directory of the test, which then runs or reads what
// came out. Both need a finished build in ZOVA_BINARY_DIR, since that is what cmake and cpack work
// from. The tests that open a package skip themselves where dpkg-deb is missing. This line marks
// the shipped plug-in.
constexpr char kFirstDeclaration[] = "EncodeBase64(data As String, lineWrap As Integer = 76) As String\n";
// Differs from the line above in its very first word, which is how a test sees that the faulty
// plug-in was loaded instead.
constexpr char kFaultyFirstDeclaration[] = "Echo(data As String, encoding As TextEncoding = nil) As String\n";

// Keeps the line break. Text without one gives an empty string: find returns npos, and adding 1
// wraps it to 0. A run that printed nothing therefore matches neither declaration.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// Reads the bytes unchanged, for comparing files. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const fs::path kSource = ZOVA_SOURCE_DIR;

// The documents every installation carries, under the prefix, and the tree's file each is made from.
struct InstalledDocument {
  const char* path;
  const char* source;
};
// Walked by both the install test and the package test; the latter looks for these paths under
// usr, the prefix inside the package.
constexpr InstalledDocument kDocuments[] = {
    {"share/doc/zova-codecs/README.md", "README.md"},
    {"share/doc/zova-codecs/host-interface.md", "docs/host-interface.md"},
    {"share/doc/zova-codecs/usage.md", "docs/usage.md"},
    {"share/doc/zova-codecs/codec-rules.md", "docs/codec-rules.md"},
    {"share/doc/zova-codecs/copyright", "LICENSE"},
    {"share/doc/zova-codecs/changelog.gz", "cmake/debian/changelog"},  // compressed
    {"share/man/man1/zova-host.1.gz", "docs/zova-host.1"},  // compressed
};

// The file as a reader gets it: a compressed manual page through gzip, as man reads it.
std::string InstalledText(const fs::path& file) {
  if (file.extension() != ".gz") return ReadFile(file);
  return RunProgram("/bin/gzip", {"-dc", file.string()}).out;
}

// The extra arguments follow the prefix, for options such as --strip. The result comes back
// unchecked, so a caller has to look at exitStatus before using the files.
Ran Install(const std::string& prefix, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"--install", ZOVA_BINARY_DIR, "--prefix", prefix};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunProgram(ZOVA_CMAKE_COMMAND, arguments);
}

TEST(PluginLocationTest, EnvironmentVariableThenOptionOverrideTheDefault) {
  RunOptions faulty;
  faulty.environment["ZOVA_PLUGIN"] = ZOVA_FAULTY_PLUGIN_PATH;
  EXPECT_EQ(FirstLine(RunZovaHost({"list"}).out), kFirstDeclaration) << "built: the plug-in beside zova-host";
  EXPECT_EQ(FirstLine(RunZovaHost({"list"}, faulty).out), kFaultyFirstDeclaration);
  // Variable and option are both given here, so the shipped plug-in's line shows that the option
  // wins.
  EXPECT_EQ(FirstLine(RunZovaHost({"--plugin", ZOVA_PLUGIN_PATH, "list"}, faulty).out), kFirstDeclaration);
  RunOptions empty;
  empty.environment["ZOVA_PLUGIN"] = "";
  EXPECT_EQ(FirstLine(RunZovaHost({"list"}, empty).out), kFirstDeclaration) << "an empty variable names nothing";
}

TEST(PluginLocationTest, FoundFromTheExecutablesOwnPlaceNotTheWorkingDirectory) {
  ScratchDirectory scratch;
  const fs::path bin = fs::path(scratch.path()) / "bin";
  fs::create_directories(bin);
  fs::copy_file(ZOVA_HOST_PATH, bin / "zova-host");
  RunOptions elsewhere;
  // ZOVA_PLUGIN outranks the search under test, so a value from the surroundings must not count in
  // these runs.
  elsewhere.environment["ZOVA_PLUGIN"] = std::nullopt;
  // A lookup in the working directory would find this plug-in, and the first run below, which has
  // to fail, would succeed.
  elsewhere.directory = fs::path(ZOVA_PLUGIN_PATH).parent_path().string();  // beside the shipped plug-in

  Ran alone = RunProgram((bin / "zova-host").string(), {"list"}, elsewhere);
  EXPECT_EQ(alone.exitStatus, 2);
  // Both places follow from where the copy of zova-host lies: its own directory bin, then
  // lib/zova-codecs next to bin. The whole text is compared, so the paths must be printed without
  // any "..".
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
  // Both places now hold a plug-in under the same file name, and only the one in bin declares Echo
  // first.
  EXPECT_EQ(FirstLine(RunProgram((bin / "zova-host").string(), {"list"}, elsewhere).out), kFaultyFirstDeclaration);
}

TEST(InstallTest, InstallPutsZovaHostAndThePluginUnderThePrefix) {
  ScratchDirectory scratch;
  Ran install = Install(scratch.path());
  ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
  const fs::path prefix = scratch.path();
  EXPECT_TRUE(fs::exists(prefix / "lib/zova-codecs/zova_codecs.so"));
  for (const InstalledDocument& document : kDocuments) {
    EXPECT_EQ(InstalledText(prefix / document.path), ReadFile(kSource / document.source)) << document.path;
  }
  // Three bytes are 24 bits, which make four characters of 6 bits each, so "abc" gives YWJj
  // without padding. The output must end there, with no line break added.
  Ran ran = RunProgram((prefix / "bin/zova-host").string(), {"call", "EncodeBase64", "abc"}, {{}, {{"ZOVA_PLUGIN", std::nullopt}}, {}});
  EXPECT_EQ(ran.exitStatus, 0) << ran.err;
  EXPECT_EQ(ran.out, "YWJj");
}

TEST(InstallTest, StrippedInstallIsSmallerAndWorksTheSame) {
  // Two installs of the same build, so that a difference in size comes from --strip alone.
  ScratchDirectory plain, stripped;
  ASSERT_EQ(Install(plain.path()).exitStatus, 0);
  Ran install = Install(stripped.path(), {"--strip"});
  ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
  for (const char* file : {"bin/zova-host", "lib/zova-codecs/zova_codecs.so"}) {
    EXPECT_LT(fs::file_size(fs::path(stripped.path()) / file), fs::file_size(fs::path(plain.path()) / file)) << file;
  }
  Ran ran = RunProgram(stripped.path() + "/bin/zova-host", {"call", "EncodeBase64", "abc"}, {{}, {{"ZOVA_PLUGIN", std::nullopt}}, {}});
  EXPECT_EQ(ran.exitStatus, 0) << ran.err;
  EXPECT_EQ(ran.out, "YWJj");
}

// The two packages that `cpack -G DEB` makes in a scratch directory, with `extra` arguments: the runtime and the
// plug-in kit. Each path is empty when that package did not come out.
struct Packages {
  std::string runtime;
  std::string dev;
};

// Runs cpack from the build directory, where it finds its CPackConfig.cmake, while -B sends the
// packages to the scratch directory. Only EXPECT can be used, as ASSERT needs a function that
// returns void; a caller must therefore check that a path is not empty before opening it.
Packages MakePackages(const ScratchDirectory& scratch, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"-G", "DEB", "-B", scratch.path()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  Ran cpack = RunProgram(ZOVA_CPACK_COMMAND, arguments, {{}, {}, ZOVA_BINARY_DIR});
  EXPECT_EQ(cpack.exitStatus, 0) << cpack.out << cpack.err;
  Packages packages;
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    const std::string name = entry.path().filename().string();
    // The file name holds the version and the architecture. A new version has to be changed here,
    // on the next line and in the Depends check of the -dev package, or the packages are not
    // recognised. Anything else in the directory is passed over.
    if (name == "zova-codecs_1.0.0_i386.deb") packages.runtime = entry.path().string();
    if (name == "zova-codecs-dev_1.0.0_i386.deb") packages.dev = entry.path().string();
  }
  EXPECT_FALSE(packages.runtime.empty() || packages.dev.empty()) << "in " << scratch.path() << ":\n" << cpack.out;
  return packages;
}

// Still makes and checks both packages. The path returned points into the scratch directory, which
// has to outlive its use.
std::string MakePackage(const ScratchDirectory& scratch, std::vector<std::string> extra = {}) {
  return MakePackages(scratch, std::move(extra)).runtime;
}

// Asked for a single field, dpkg-deb -f prints the value alone and a line break, hence the line
// break that ends the expected values.
std::string Field(const std::string& package, const char* name) {
  return RunProgram("/usr/bin/dpkg-deb", {"-f", package, name}).out;
}

TEST(InstallTest, CpackMakesAnI386DebianPackageOfTheSameFiles) {
  if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  ScratchDirectory scratch;
  const std::string package = MakePackage(scratch);
  ASSERT_FALSE(package.empty());
  EXPECT_EQ(Field(package, "Architecture"), "i386\n");
  EXPECT_EQ(Field(package, "Package"), "zova-codecs\n");
  // Until a packager names themselves, an address under .invalid, which reaches no one and passes for no one.
  EXPECT_EQ(Field(package, "Maintainer"), "zova codecs developers <packages@zova-codecs.invalid>\n");
  EXPECT_NE(Field(package, "Description").find("dpkg --add-architecture i386 && apt-get update"), std::string::npos)
      << "an amd64 system needs the i386 architecture first";
  // The listing shows paths from the package's root with "./" in front, so the names sought are
  // written the same way.
  const std::string contents = RunProgram("/usr/bin/dpkg-deb", {"-c", package}).out;
  for (const char* file : {"./usr/bin/zova-host", "./usr/lib/zova-codecs/zova_codecs.so"}) {
    EXPECT_NE(contents.find(file), std::string::npos) << file << " in\n" << contents;
  }
  EXPECT_EQ(contents.find("./usr/include/"), std::string::npos) << "the kit is the -dev package's";
  // Unpacked, the package's zova-host finds the package's plug-in, and its documents are those of the tree.
  const std::string root = scratch.path() + "/root";
  // -x only unpacks: nothing is installed and no maintainer script runs, so the test needs no root
  // rights. The unpacked usr then serves as the prefix, with bin and lib side by side as
  // zova-host's search wants them.
  ASSERT_EQ(RunProgram("/usr/bin/dpkg-deb", {"-x", package, root}).exitStatus, 0);
  Ran ran = RunProgram(root + "/usr/bin/zova-host", {"list"}, {{}, {{"ZOVA_PLUGIN", std::nullopt}}, {}});
  EXPECT_EQ(FirstLine(ran.out), kFirstDeclaration) << ran.err;
  for (const InstalledDocument& document : kDocuments) {
    EXPECT_EQ(InstalledText(fs::path(root) / "usr" / document.path), ReadFile(kSource / document.source))
        << document.path;
  }
}

// The plug-in's directory is its own: no maintainer script or trigger of the package runs ldconfig.
TEST(InstallTest, ThePackageRunsNoLdconfigForItsPrivateDirectory) {
  if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  ScratchDirectory scratch;
  const std::string package = MakePackage(scratch);
  ASSERT_FALSE(package.empty());
  const fs::path control = fs::path(scratch.path()) / "control";
  // -e takes out the package's control files, among which its maintainer scripts and triggers are
  // kept.
  ASSERT_EQ(RunProgram("/usr/bin/dpkg-deb", {"-e", package, control.string()}).exitStatus, 0);
  for (const auto& entry : fs::directory_iterator(control)) {
    std::istringstream text(ReadFile(entry.path()));
    for (std::string line; std::getline(text, line);) {
      // Passes over comments: in "  # ldconfig" the first character that is not blank, at index 2,
      // is the #. The npos test has to come first, since a blank line has no such character to
      // index.
      if (line.find_first_not_of(" \t") != std::string::npos && line[line.find_first_not_of(" \t")] == '#') continue;
      EXPECT_EQ(line.find("ldconfig"), std::string::npos) << entry.path().filename() << ": " << line;
    }
  }
}

// The plug-in kit is a package of its own, which needs the runtime's zova-host to check what it builds.
TEST(InstallTest, TheDevPackageCarriesTheKitAndNeedsTheRuntime) {
  if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  ScratchDirectory scratch;
  const Packages packages = MakePackages(scratch);
  ASSERT_FALSE(packages.dev.empty());
  // An exact version, so dpkg does not accept the kit beside a runtime of another version.
  EXPECT_EQ(Field(packages.dev, "Depends"), "zova-codecs (= 1.0.0)\n");
  EXPECT_EQ(Field(packages.dev, "Architecture"), "i386\n");
  const std::string contents = RunProgram("/usr/bin/dpkg-deb", {"-c", packages.dev}).out;
  for (const char* file : {"./usr/include/zova/host/bindings.h", "./usr/include/zova/host/plugin_entry.h",
                           "./usr/lib/i386-linux-gnu/libzova-plugin.a",
                           "./usr/lib/i386-linux-gnu/cmake/ZovaPlugin/ZovaPluginConfig.cmake",
                           "./usr/lib/i386-linux-gnu/cmake/ZovaPlugin/ZovaPluginConfigVersion.cmake",
                           "./usr/lib/i386-linux-gnu/pkgconfig/zova-plugin.pc",
                           "./usr/share/doc/zova-codecs-dev/writing-a-plugin.md",
                           "./usr/share/doc/zova-codecs-dev/examples/byte_tools/records.cpp",
                           "./usr/share/doc/zova-codecs-dev/copyright", "./usr/share/doc/zova-codecs-dev/changelog.gz"}) {
    EXPECT_NE(contents.find(file), std::string::npos) << file << " in\n" << contents;
  }
  // Directories are listed with a closing slash, so even an empty one would be caught.
  for (const char* file : {"./usr/bin/", "./usr/lib/zova-codecs/"}) {
    EXPECT_EQ(contents.find(file), std::string::npos) << file << " is the runtime's, in\n" << contents;
  }
}

TEST(InstallTest, ThePackagersNameGoesInTheMaintainerField) {
  if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  ScratchDirectory scratch;
  // -D sets the variable for this run of cpack alone, so the build directory need not be
  // configured again.
  const Packages packages =
      MakePackages(scratch, {"-D", "CPACK_DEBIAN_PACKAGE_MAINTAINER=Ada Packager <ada@example.org>"});
  for (const std::string& package : {packages.runtime, packages.dev}) {
    ASSERT_FALSE(package.empty());
    EXPECT_EQ(Field(package, "Maintainer"), "Ada Packager <ada@example.org>\n") << package;
  }
}

}  // namespace
}  // namespace zova_test
