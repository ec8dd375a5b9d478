// The string handle's accessors, called through their exported symbols on nil and non-nil handles.
#include "tests/plugin_fixture.h"

namespace zova_test {
namespace {

using StringHandleTest = PluginTest;

TEST_F(StringHandleTest, AccessorsReadTheHandleDirectly) {
  // Member functions take the handle as their one (hidden) argument: `this`.
  auto length = Export<int (*)(HostString*)>("ZOVAstringStruct::Length()");
  auto cString = Export<const char* (*)(HostString*)>("ZOVAstringStruct::CString()");
  auto pString = Export<const unsigned char* (*)(HostString*)>("ZOVAstringStruct::PString()");

  HostString* s = String(std::string("a\0b", 3));
  EXPECT_EQ(length(s), 3);
  EXPECT_EQ(cString(s), reinterpret_cast<const char*>(s->buffer + 1));
  EXPECT_EQ(pString(s), s->buffer);
  EXPECT_EQ(pString(s)[0], 3);

  EXPECT_EQ(length(nullptr), 0);
  ASSERT_NE(cString(nullptr), nullptr);
  EXPECT_EQ(cString(nullptr)[0], '\0');
  ASSERT_NE(pString(nullptr), nullptr);
  EXPECT_EQ(pString(nullptr)[0], 0);
  EXPECT_TRUE(host_.calls().empty() && host_.lookups().empty()) << "accessors make no host call";
}

}  // namespace
}  // namespace zova_test
