// The binding rule as the plug-in's own bindings and HCallResolver show it through the built plug-in.
#include "tests/plugin_fixture.h"

namespace zova_test {
namespace {

using BindingRuleTest = PluginTest;

// A nil answer from the resolver is not cached, so the lookup count climbs with each call: 1, 2,
// 3.
TEST_F(BindingRuleTest, UnansweredKeyFallsBackAndIsAskedAgainAtEveryCall) {
  Enter();
  host_.Unanswer("ZOVABuildString");
  auto build = Export<HostString* (*)(const char*, int)>("ZOVABuildString(char const*, int)");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(build(nullptr, 4), nullptr);
    EXPECT_EQ(host_.LookupCount("ZOVABuildString"), size_t(i));
  }
  // Nil came from the binding's own fallback; the service itself was never reached.
  EXPECT_EQ(host_.CallCount("ZOVABuildString"), 0u);

  // Once the host answers, the next call binds and later calls do not ask again.
  host_.AnswerAgain("ZOVABuildString");
  // Three unanswered lookups plus the one that binds make 4 in all, while each of these three
  // calls reaches the service.
  for (int i = 0; i < 3; ++i) {
    HostString* s = build(nullptr, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->byteLength, 4);
  }
  EXPECT_EQ(host_.LookupCount("ZOVABuildString"), 4u);
  EXPECT_EQ(host_.CallCount("ZOVABuildString"), 3u);
}

TEST_F(BindingRuleTest, EachBindingPassesItsArgumentsUnchanged) {
  Enter();
  HostString* s = String("abc");
  // The string starts with one reference, so the lock takes it to 2 and the unlock back to 1. Both
  // act on the same record, which shows that the pointer arrived intact.
  Export<void (*)(HostString*)>("ZOVALockString(ZOVAstringStruct*)")(s);
  EXPECT_EQ(s->refCount, 2);
  Export<void (*)(HostString*)>("ZOVAUnlockString(ZOVAstringStruct*)")(s);
  EXPECT_EQ(s->refCount, 1);
  Export<void (*)(HostString*, unsigned long)>("ZOVASetStringEncoding(ZOVAstringStruct*, unsigned long)")(s, 0x0600);
  EXPECT_EQ(s->encoding, 0x0600u);
  auto load = Export<void* (*)(const char*, const char*)>("ZOVALoadGlobalMethod(char const*, char const*)");
  EXPECT_NE(load(nullptr, standin::kDefineEncodingDeclaration), nullptr);
  EXPECT_EQ(load(nullptr, "NoSuchMethod() As String"), nullptr);
  // The lock was the first service called, so its record is at index 0. Its single argument is one
  // 32-bit word, the string's address.
  const std::vector<uint32_t> lockWords{uint32_t(uintptr_t(s))};
  EXPECT_EQ(host_.calls()[0].words, lockWords);
  // One lookup serves both loads. The second load's nil is the service's result, not a missing
  // service, so it leaves the binding cached.
  EXPECT_EQ(host_.LookupCount("ZOVALoadGlobalMethod"), 1u);
}

TEST_F(BindingRuleTest, HCallResolverAsksAtEveryCallAndReturnsTheAnswer) {
  Enter();
  auto call = Export<void* (*)(const char*)>("HCallResolver(char const*)");
  EXPECT_EQ(call("ZOVALockString"), standin::Host::BuiltInServices().at("ZOVALockString"));
  EXPECT_EQ(call("ZOVALockString"), standin::Host::BuiltInServices().at("ZOVALockString"));
  EXPECT_EQ(call("NoSuchKey"), nullptr);
  // Also for a key that the registration binding has already cached.
  EXPECT_EQ(call("PluginRegisterMethod"), standin::Host::BuiltInServices().at("PluginRegisterMethod"));
  // The repeated key appears twice because nothing is cached here. The entry's own lookups are
  // absent because Enter() was called without keepRecord.
  EXPECT_EQ(host_.lookups(),
            (std::vector<std::string>{"ZOVALockString", "ZOVALockString", "NoSuchKey", "PluginRegisterMethod"}));
}

// Enter() is deliberately not called, so the stored resolver is still nil and a binding has
// nothing to ask.
TEST_F(BindingRuleTest, BeforeTheEntryEveryBindingFallsBackWithoutCallingThroughNil) {
  auto call = Export<void* (*)(const char*)>("HCallResolver(char const*)");
  EXPECT_EQ(call("ZOVALockString"), nullptr);
  auto build = Export<HostString* (*)(const char*, int)>("ZOVABuildString(char const*, int)");
  EXPECT_EQ(build(nullptr, 1), nullptr);
  // There is no result to compare: returning from this call, with the lookup list still empty, is
  // what is tested.
  Export<void (*)(void*)>("ZOVARegisterMethod(ZOVAmethodDefinition*)")(nullptr);
  EXPECT_TRUE(host_.lookups().empty());
}

}  // namespace
}  // namespace zova_test
