// Test fixture: a fresh copy of the built plug-in, entered by a stand-in host that records everything.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "standin/fault_report.h"
#include "standin/host.h"
#include "standin/plugin_library.h"

namespace zova_test {

using standin::Argument;
using standin::HostString;

// The plug-in under test, as built beside the tests: the copy this test program is for (plugin_path.cpp).
const char* PluginPath();

// Each test gets its own host and its own private copy of the plug-in, so every cache slot starts out nil.
// Strings are guarded and sentinel-filled by default: an overrun faults, an unwritten byte shows.
class PluginTest : public ::testing::Test {
 protected:
  explicit PluginTest(standin::StringLayout layout = {true, true, 0xA5}) : host_(layout) {
    standin::ExplainFaults();
    std::string error;
    plugin_ = standin::PluginLibrary::Load(PluginPath(), /*freshCopy=*/true, &error);
    if (!plugin_) ADD_FAILURE() << error;
  }

  // Runs the entry point with the host's resolver and forgets what it recorded, unless asked to keep it.
  void Enter(bool keepRecord = false) {
    ASSERT_TRUE(plugin_ && plugin_->Enter());
    if (!keepRecord) host_.ClearRecord();
  }

  // An exported symbol by its demangled name, as a function pointer of type F.
  template <typename F> F Export(std::string_view demangled) {
    void* address = plugin_->Find(demangled);
    EXPECT_NE(address, nullptr) << "not exported: " << demangled;
    return reinterpret_cast<F>(address);
  }

  // Calls a registered function by name as a script would; fails the test when the call does not fit.
  HostString* Call(std::string_view name, std::vector<Argument> arguments) {
    std::string error;
    auto result = host_.Call(name, std::move(arguments), &error);
    EXPECT_TRUE(result.has_value()) << error;
    return result.value_or(nullptr);
  }

  HostString* String(std::string_view bytes) { return host_.NewString(bytes); }

  standin::Host host_;
  std::unique_ptr<standin::PluginLibrary> plugin_;
};

// The bytes of a result string; "<nil>" for nil, so that a nil result never equals real text.
inline std::string Bytes(const HostString* s) { return s ? std::string(s->Text()) : std::string("<nil>"); }

}  // namespace zova_test
