// Every binding asks the resolver for its own key, written here as literal text and not read from the binding
// list, so that a key mistyped in the list, and in everything made from it, still shows.
#include <set>

#include "tests/row_fixture.h"

namespace zova_test {
namespace {

// One row ties a binding's exported symbol to the resolver key it must ask for. Both tests below
// walk the same table: the first uses only the signatures, the second uses both fields. A binding
// added to the plug-in therefore needs a row here, or the export test reports its symbol as not in
// the table.
struct KeyedBinding {
  // Serves as the identity of the binding in three places: the comparison with the export list,
  // the search through the binding rows, and the lookup of the symbol to call. It has to match
  // character for character, so it is "char const*" and not "const char*", with one space after
  // each comma. The parameter list is part of it because names repeat: five rows are called
  // ZOVAGetPropValue and differ only in their last parameter.
  const char* signature;  // as the demangler prints the exported symbol
  // Compared exactly, case included. The spelling can't be derived from the function's name:
  // ZOVAnewInstance asks for "PluginNewInstance" in one overload and for "CreateInstance" in the
  // other.
  const char* key;
};

// The interface's keys, exact text and case, family by family as the host-interface reference lists them. The
// two sound bindings' keys are this plug-in's own choice, which hosts follow.
constexpr KeyedBinding kKeyedBindings[] = {
    {"ZOVARegisterMethod(ZOVAmethodDefinition*)", "PluginRegisterMethod"},
    {"ZOVABuildString(char const*, int)", "ZOVABuildString"},
    {"ZOVALockString(ZOVAstringStruct*)", "ZOVALockString"},
    {"ZOVAUnlockString(ZOVAstringStruct*)", "ZOVAUnlockString"},
    {"ZOVASetStringEncoding(ZOVAstringStruct*, unsigned long)", "ZOVASetStringEncoding"},
    {"ZOVALoadGlobalMethod(char const*, char const*)", "ZOVALoadGlobalMethod"},
    {"ZOVARegisterClass(ZOVAclassDefinition*)", "PluginRegisterClass"},
    {"ZOVARegisterClassExtension(ZOVAclassDefinition*)", "PluginRegisterClassExtension"},
    {"ZOVARegisterControl(ZOVAcontrol*)", "PluginRegisterControl"},
    {"ZOVARegisterInterface(ZOVAinterfaceDefinition*)", "PluginRegisterInterface"},
    {"ZOVARegisterModule(ZOVAmoduleDefinition*)", "PluginRegisterModule"},
    {"ZOVARegisterDBEngine(ZOVAdbEngineDefinition*)", "PluginRegisterDBEngine"},
    {"ZOVARegisterDBTable(ZOVAdbTableDefinition*)", "PluginRegisterDBTable"},
    {"ZOVARegisterDBCursor(ZOVAdbCursorDefinition*)", "PluginRegisterDBCursor"},
    {"ZOVACString(ZOVAstringStruct*)", "StringGetCString"},
    {"ZOVAPString(ZOVAstringStruct*)", "StringGetPString"},
    {"ZOVAInterpretConstantValue(ZOVAstringStruct*)", "PluginInterpretConstantValue"},
    {"ZOVAGetStringEncoding(ZOVAstringStruct*)", "ZOVAGetStringEncoding"},
    {"ZOVAConvertString(ZOVAstringStruct*, unsigned long)", "ZOVAConvertString"},
    {"ZOVAGetFontEncoding(char const*)", "ZOVAGetFontEncoding"},
    {"ZOVAStripAmpersands(ZOVAstringStruct**)", "ZOVAStripAmpersands"},
    {"ZOVALockObject(ZOVAobjectStruct*)", "ZOVALockObject"},
    {"ZOVAUnlockObject(ZOVAobjectStruct*)", "ZOVAUnlockObject"},
    {"ZOVAnewInstance(char const*)", "PluginNewInstance"},
    {"ZOVAGetClassRef(char const*)", "pluginObjectType"},
    {"ZOVAnewInstance(ZOVAclassRefStruct*)", "CreateInstance"},
    {"ZOVARaiseException(ZOVAobjectStruct*)", "RuntimeRaiseException"},
    {"ZOVAGetPropValue(ZOVAobjectStruct*, char const*, long*)", "ZOVAGetPropValueInt"},
    {"ZOVAGetPropValue(ZOVAobjectStruct*, char const*, ZOVAstringStruct**)", "ZOVAGetPropValueString"},
    {"ZOVAGetPropValue(ZOVAobjectStruct*, char const*, double*)", "ZOVAGetPropValueDouble"},
    {"ZOVAGetPropValue(ZOVAobjectStruct*, char const*, ZOVAobjectStruct**)", "ZOVAGetPropValueObject"},
    {"ZOVAGetPropValue(ZOVAobjectStruct*, char const*, unsigned char*)", "ZOVAGetPropValueBool"},
    {"ZOVASetPropValue(ZOVAobjectStruct*, char const*, long)", "ZOVASetPropValueInt"},
    {"ZOVASetPropValue(ZOVAobjectStruct*, char const*, ZOVAstringStruct*)", "ZOVASetPropValueString"},
    {"ZOVASetPropValue(ZOVAobjectStruct*, char const*, double)", "ZOVASetPropValueDouble"},
    {"ZOVASetPropValue(ZOVAobjectStruct*, char const*, ZOVAobjectStruct*)", "ZOVASetPropValueObject"},
    {"ZOVASetPropValue(ZOVAobjectStruct*, char const*, unsigned char)", "ZOVASetPropValueBoolean"},
    {"ZOVALoadObjectMethod(ZOVAobjectStruct*, char const*)", "ZOVALoadObjectMethod"},
    {"ZOVAInterfaceRoutine(ZOVAobjectStruct*, char const*, char const*)", "GetInterfaceRoutine"},
    {"ZOVANewMemoryBlock(int)", "newMemoryBlock"},
    {"ZOVAMemoryBlockGetPtr(ZOVAmemoryBlockStruct*)", "memoryBlockGetPtr"},
    {"ZOVAMemoryBlockGetSize(ZOVAmemoryBlockStruct*)", "memoryBlockGetSize"},
    {"ZOVAPtrToMemoryBlock(void*)", "PtrToMemoryBlock"},
    {"ZOVANewVariantString(ZOVAstringStruct*)", "stringToVariant"},
    {"ZOVANewVariantInteger(long)", "intToVariant"},
    {"ZOVANewVariantDouble(double)", "doubleToVariant"},
    {"ZOVANewVariantBoolean(unsigned char)", "booleanToVariant"},
    {"ZOVANewVariantColor(long)", "colorToVariant"},
    {"ZOVAGetArrayUBound(void*)", "RuntimeUBound"},
    {"ZOVAGetArrayInt(ZOVAintArrayStruct*, int)", "RuntimeDirectReadIntArray"},
    {"ZOVAGetArrayString(ZOVAstringArrayStruct*, int)", "RuntimeDirectReadStringArray"},
    {"ZOVAGetArrayObject(ZOVAobjectArrayStruct*, int)", "RuntimeDirectReadObjectArray"},
    {"ZOVADefaultControlFont()", "PluginDefaultControlFont"},
    {"ZOVADefaultControlCaption()", "PluginDefaultControlCaption"},
    {"ZOVADefaultControlFontSize()", "PluginDefaultControlFontSize"},
    {"ZOVAGetEventInstance(ZOVAcontrolInstanceStruct*, ZOVAevent*)", "GetEventInstance"},
    {"ZOVAGetControlBounds(ZOVAcontrolInstanceStruct*, QX::Rect*)", "GetControlBounds"},
    {"ZOVAGetControlVisible(ZOVAcontrolInstanceStruct*)", "GetControlVisible"},
    {"ZOVAGetControlEnabled(ZOVAcontrolInstanceStruct*)", "ZOVAGetControlEnabled"},
    {"ZOVASetControlVisible(ZOVAcontrolInstanceStruct*, unsigned long)", "SetControlVisible"},
    {"ZOVAGetControlGraphics(ZOVAcontrolInstanceStruct*)", "ZOVAGetControlGraphics"},
    {"ZOVAInvalidateControl(ZOVAcontrolInstanceStruct*)", "ZOVAInvalidateControl"},
    {"ZOVAInvalidateControlRect(ZOVAcontrolInstanceStruct*, int, int, int, int)", "ZOVAInvalidateControlRect"},
    {"ZOVAGetControlWindow(ZOVAcontrolInstanceStruct*)", "getControlWindow"},
    {"ZOVASetControlEnabled(ZOVAcontrolInstanceStruct*, long, unsigned char)", "controlEnabledSetter"},
    {"ZOVAGetControlPosition(ZOVAcontrolInstanceStruct*, long)", "ctlPosGetter"},
    {"ZOVASetControlPosition(ZOVAcontrolInstanceStruct*, long, long)", "ctlPosSetter"},
    {"ZOVASetAccelerator(ZOVAcontrolInstanceStruct*, ZOVAstringStruct*)", "ZOVASetAccelerator"},
    {"ZOVAGetTabPanelVisible(ZOVAcontrolInstanceStruct*)", "GetTabPanelVisible"},
    {"ZOVAGetControlFocus(ZOVAcontrolInstanceStruct*)", "ZOVAGetControlFocus"},
    {"ZOVASetControlFocus(ZOVAcontrolInstanceStruct*, unsigned char)", "ZOVASetControlFocus"},
    {"ZOVAGetControlParent(ZOVAcontrolInstanceStruct*)", "ZOVAGetControlParent"},
    {"ZOVAGetControlName(ZOVAcontrolInstanceStruct*)", "ZOVAGetControlName"},
    {"ZOVAGetControlHandle(ZOVAcontrolInstanceStruct*)", "ZOVAGetControlHandle"},
    {"ZOVAIsHIViewWindow(ZOVAwindowStruct*)", "ZOVAIsHIViewWindow"},
    {"ZOVAGetWindowHandle(ZOVAwindowStruct*)", "ZOVAGetWindowHandle"},
    {"GraphicsDrawLine(ZOVAgraphicsStruct*, int, int, int, int)", "RuntimeGraphicsDrawLine"},
    {"ZOVAGraphicsDrawString(ZOVAgraphicsStruct*, ZOVAstringStruct*, long, long, long)", "RuntimeGraphicsDrawString"},
    {"ZOVAGraphicsStringWidth(ZOVAgraphicsStruct*, ZOVAstringStruct*)", "RuntimeGraphicsStringWidth"},
    {"ZOVAGraphicsStringHeight(ZOVAgraphicsStruct*, ZOVAstringStruct*, long)", "RuntimeGraphicsStringHeight"},
    {"ZOVAGraphicsTextHeight(ZOVAgraphicsStruct*)", "RuntimeGraphicsTextHeight"},
    {"ZOVAGraphicsTextAscent(ZOVAgraphicsStruct*)", "RuntimeGraphicsTextAscent"},
    {"ZOVAGetGraphicsFontStyle(ZOVAgraphicsStruct*, ZOVAfontStyle*)", "ZOVAGetGraphicsFontStyle"},
    {"ZOVASetGraphicsStyle(ZOVAgraphicsStruct*, ZOVAfontStyle*)", "ZOVASetGraphicsStyle"},
    {"ZOVAGetGraphicsOrigin(ZOVAgraphicsStruct*, long*, long*)", "ZOVAGetGraphicsOrigin"},
    {"ZOVASetGraphicsOrigin(ZOVAgraphicsStruct*, long, long)", "ZOVASetGraphicsOrigin"},
    {"ZOVAGraphicsDC(ZOVAgraphicsStruct*)", "ZOVAGraphicsDC"},
    {"ZOVAGraphicsGdkDrawable(ZOVAgraphicsStruct*)", "ZOVAGraphicsGdkDrawable"},
    {"ZOVADrawPicturePrimitive(ZOVAgraphicsStruct*, ZOVApictureStruct*, QX::Rect const*, int)",
     "ZOVADrawPicturePrimitive"},
    {"ZOVANewPicture(long, long, long)", "newPicture"},
    {"ZOVABuildPictureFromBuffer(long, long, QXPixelType, void*, long)", "ZOVABuildPictureFromBuffer"},
    {"ZOVABuildPictureFromGWorld(void*, unsigned char)", "ZOVABuildPictureFromGWorld"},
    {"ZOVABuildPictureFromPictureDescription(ZOVApictureDescription*, unsigned char)",
     "ZOVABuildPictureFromPictureDescription"},
    {"ZOVALockPictureDescription(ZOVApictureStruct*, ZOVApictureDescription*)", "lockPictureDescription"},
    {"ZOVALockPictureDescription(ZOVApictureStruct*, ZOVApictureDescription*, long)", "ZOVALockPictureDescription"},
    {"ZOVAUnlockPictureDescription(ZOVApictureStruct*)", "unlockPictureDescription"},
    {"ZOVAPictureClearCache(ZOVApictureStruct*)", "ZOVAPictureClearCache"},
    {"ZOVAGetPictureGraphics(ZOVApictureStruct*)", "pluginPictureGraphicsGetter"},
    {"ZOVAGetPictureMask(ZOVApictureStruct*, unsigned char)", "ZOVAGetPictureMask"},
    {"ZOVAMarkSocketUsage()", "PluginMarkSocketUsage"},
    {"ZOVASocketConnect(ZOVAsocketStruct*, ZOVAstringStruct*, int)", "socketDirectConnect"},
    {"ZOVASocketListen(ZOVAsocketStruct*)", "pluginSocketListen"},
    {"ZOVASocketClose(ZOVAsocketStruct*)", "socketClose"},
    {"ZOVASocketReadAll(ZOVAsocketStruct*)", "pluginSocketReadAll"},
    {"ZOVASocketRead(ZOVAsocketStruct*, int)", "pluginSocketRead"},
    {"ZOVASocketLookahead(ZOVAsocketStruct*, int)", "pluginSocketLookahead"},
    {"ZOVASocketWrite(ZOVAsocketStruct*, ZOVAstringStruct*)", "SocketWrite"},
    {"ZOVASocketLastErrorCode(ZOVAsocketStruct*, int)", "socketLastErrorCode"},
    {"ZOVASocketLocalAddressGetter(ZOVAsocketStruct*)", "socketLocalAddressGetter"},
    {"ZOVASocketPoll(ZOVAsocketStruct*)", "socketPoll"},
    {"ZOVASocketGetEvents(ZOVAsocketStruct*, int)", "socketGetEvents"},
    {"ZOVAdbCursorFromDBCursor(dbCursor*, ZOVAdbCursorDefinition*)", "ZOVAdbCursorFromDBCursor"},
    {"ZOVAdbDatabaseFromDBDatabase(dbDatabase*, ZOVAdbEngineDefinition*)", "ZOVAdbDatabaseFromDBDatabase"},
    {"ZOVAConstructDBDatabase(ZOVAdbDatabaseStruct*, dbDatabase*, ZOVAdbEngineDefinition*)",
     "ZOVAConstructDBDatabase"},
    {"ZOVAGetDBFromZOVAdbDatabase(ZOVAdbDatabaseStruct*)", "ZOVAGetDBFromZOVAdbDatabase"},
    {"ZOVAGetCursorFromZOVAdbCursor(ZOVAdbCursorStruct*)", "ZOVAGetCursorFromZOVAdbCursor"},
    {"ZOVAGetDBHost(ZOVAdbDatabaseStruct*)", "ZOVAGetDBHost"},
    {"ZOVAGetDBDatabaseName(ZOVAdbDatabaseStruct*)", "ZOVAGetDBDatabaseName"},
    {"ZOVAGetDBUserName(ZOVAdbDatabaseStruct*)", "ZOVAGetDBUserName"},
    {"ZOVAGetDBPassword(ZOVAdbDatabaseStruct*)", "ZOVAGetDBPassword"},
    {"ZOVASetDBIsConnected(ZOVAdbDatabaseStruct*, unsigned char)", "ZOVASetDBIsConnected"},
    {"ZOVARegisterDataSourceInterface(char const*, void (*)())", "RegisterDataSourceInterface"},
    {"ZOVARegisterDataSource(char const*, ZOVAdbDatabaseStruct* (*)(char*, int))", "RegisterDataSource"},
    {"ZOVADesignAddDataSource(char const*, char const*, char*, int)", "DesignAddDataSource"},
    {"ZOVADBConnectionDialogCreate()", "ZOVADBConnectionDialogCreate"},
    {"ZOVADBConnectionDialogAddField(unsigned long, ZOVAstringStruct*, ZOVAstringStruct*, unsigned char)",
     "ZOVADBConnectionDialogAddField"},
    {"ZOVADBConnectionDialogShow(unsigned long, ZOVAstringStruct*)", "ZOVADBConnectionDialogShow"},
    {"ZOVADBConnectionDialogDelete(unsigned long)", "ZOVADBConnectionDialogDelete"},
    {"ZOVAinRuntime()", "ZOVAinRuntime"},
    {"ZOVAInDebugMode()", "ZOVAInDebugMode"},
    {"ZOVAGetQXVersion()", "ZOVAGetQXVersion"},
    {"ZOVAYieldToQX()", "ZOVAYieldToQX"},
    {"ZOVAGetProjectFolder()", "ZOVAGetProjectFolder"},
    {"ZOVAFolderItemFromPath(char const*)", "FolderItemFromPath"},
    {"ZOVApathFromFolderItem(ZOVAfolderItemStruct*)", "ZOVApathFromFolderItem"},
    {"ZOVAMessageBox(ZOVAstringStruct*)", "RuntimeMsgBox"},
    {"ZOVALockSoundDescription(ZOVAsoundStruct*, ZOVAsoundDescription*)", "lockSoundDescription"},
    {"ZOVAUnlockSoundDescription(ZOVAsoundStruct*)", "unlockSoundDescription"},
};

// The exports that are not bindings, and the functions computed in the plug-in, which have no key.
constexpr const char* kOtherExports[] = {
    "ZOVAPluginMain", "PluginEntry", "gResolver", "HCallResolver(char const*)",
    "EncodeBase64Method", "DecodeBase64Method", "EncodeQuotedPrintableMethod", "DecodeQuotedPrintableMethod",
    "EncodeURLComponentMethod", "DecodeURLComponentMethod",
    "ZOVAstringStruct::Length()", "ZOVAstringStruct::CString()", "ZOVAstringStruct::PString()",
    "SetClassConsoleSafe(ZOVAclassDefinition*)", "ZOVAstringToOSType(ZOVAstringStruct*)",
    "ZOVAGetClassData(ZOVAobjectStruct*, ZOVAclassDefinition*)",
    "ZOVAGetControlData(ZOVAcontrolInstanceStruct*, ZOVAcontrol*)",
};

// A fresh plug-in whose resolver is set and answers no key at all.
class BindingKeyTest : public PluginTest {
 protected:
  // The body runs after PluginTest has been constructed, so host_ and plugin_ can be used here.
  // Each TEST_F gets its own fixture object, so this setup is repeated for both tests.
  BindingKeyTest() {
    // The empty list means that no key gets an answer. It is set before the plug-in is given the
    // resolver, so no lookup made through that resolver can be answered before the restriction
    // holds.
    host_.AnswerOnly({});
    // gResolver is an exported variable, so Symbol gives the address of the pointer and the
    // assignment writes through it. That hands over the resolver without a call to the entry point
    // here. The check on plugin_ is a plain if because GoogleTest's fatal assertions return from
    // the function and can't be used in a constructor.
    if (plugin_) *static_cast<standin::Resolver*>(plugin_->Symbol("gResolver")) = standin::Host::resolver();
  }
};

// Compares two multisets of names in both directions, so a symbol that is lost, added, renamed or
// doubled shows up. A renamed binding fails twice: once under its old name as missing, and once
// under its new name as not in the table.
TEST_F(BindingKeyTest, ThePlugInExportsExactlyTheseBindingsAndOtherExports) {
  // Filled from the plug-in's file at PluginPath(), not through the copy the fixture has loaded.
  std::vector<standin::ExportedSymbol> symbols;
  std::string error;
  // Fatal, because an unread symbol table would leave the list empty or partial, and the loops
  // below would then report name after name instead of the one real cause, which error carries.
  ASSERT_TRUE(standin::ReadDynamicSymbols(PluginPath(), &symbols, nullptr, &error)) << error;
  // A multiset and not a set, so that two symbols with the same demangled text count as 2 instead
  // of merging into one.
  std::multiset<std::string> exported;
  for (const auto& symbol : symbols) exported.insert(symbol.demangled);
  // Starts with the names that have no key. Names without a parameter list, such as gResolver or
  // PluginEntry, stand in the symbol table unmangled, so they are compared as they are.
  std::multiset<std::string> expected(std::begin(kOtherExports), std::end(kOtherExports));
  // Adds the signatures on top. A signature entered twice in the table stays twice in this
  // multiset, which the second loop below notices.
  for (const KeyedBinding& binding : kKeyedBindings) expected.insert(binding.signature);
  // Expected against exported: a count of 0 means the symbol is missing, 2 means that two symbols
  // demangle to the same text. EXPECT lets the loop go on, so one run lists all the differences.
  for (const auto& name : expected) EXPECT_EQ(exported.count(name), 1u) << "missing or doubled: " << name;
  // The opposite direction. A helper that becomes visible by accident has an expected count of 0
  // and fails here, and so does a name listed twice in the tables, with a count of 2.
  for (const auto& name : exported) EXPECT_EQ(expected.count(name), 1u) << "exported, not in the table: " << name;
}

// Each binding called once while the host answers nothing: the first key it asks for is its own. Its arguments
// point at zeroed records, which the few bindings that read an argument even then (a version-gated
// registration's definition) find empty.
TEST_F(BindingKeyTest, EveryBindingAsksTheResolverForItsOwnKey) {
  // One block of 64 words, 256 bytes, stands in for whatever record a parameter points to. It has
  // to stay at least as large as the largest record that a binding reads while the host answers
  // nothing.
  uint32_t zeroed[64] = {};
  // The address goes through an unsigned 32-bit type, so widening it to a 64-bit argument slot
  // fills the upper half with zeros: 0xFFFF1000 becomes 0x00000000FFFF1000 and is not
  // sign-extended.
  const uint64_t record = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(zeroed));
  std::set<std::string> keys;
  for (const KeyedBinding& binding : kKeyedBindings) {
    SCOPED_TRACE(binding.signature);
    // insert returns false in second when the key is already in the set. This catches a row copied
    // without changing its key. Keys that differ only in case, or by a prefix as
    // "lockPictureDescription" and "ZOVALockPictureDescription" do, count as different.
    EXPECT_TRUE(keys.insert(binding.key).second) << "key used twice: " << binding.key;
    // The search goes by signature because the order of this table need not be that of the binding
    // rows. The index it finds is used again for the shape and for the call, so those must follow
    // the order of BindingRows().
    size_t row = 0;
    while (row < zova::BindingRows().size() && zova::Signature(zova::BindingRows()[row]) != binding.signature) ++row;
    // When nothing matches, row ends equal to the size, and using it as an index would read past
    // the end. The fatal check ends the whole test, so later bindings are not tried in that run.
    ASSERT_LT(row, zova::BindingRows().size()) << "not in the binding list";
    void* symbol = Export<void*>(binding.signature);
    // Has to be fatal, since the symbol is about to be called.
    ASSERT_NE(symbol, nullptr);
    // The block is shared by all the rounds. Clearing it each time keeps anything that one binding
    // writes through its pointer from reaching the next one.
    std::fill(std::begin(zeroed), std::end(zeroed), 0u);
    const standin::rows::RowShape& shape = standin::rows::kShapes[row];
    // The parentheses matter: they make parameterCount copies of the address, whereas braces would
    // make a list of two elements, the count and the address. ZOVAInvalidateControlRect takes five
    // parameters and gets five equal values; ZOVAinRuntime() gets an empty vector.
    const std::vector<uint64_t> arguments(shape.parameterCount, record);
    // Forgets the lookups of earlier rounds, directly before the call. Otherwise front() below
    // would still be the key of the first binding in the table.
    host_.ClearRecord();
    // Whatever the binding returns is ignored; only the lookups it leaves in the host's record are
    // judged.
    CallRow(row, symbol, arguments);
    // Guards the next line, as front() on an empty container is undefined.
    ASSERT_FALSE(host_.lookups().empty()) << "asked the resolver nothing";
    // Only the first lookup has to be the binding's own key. Others may follow it without failing
    // the test.
    EXPECT_EQ(host_.lookups().front(), binding.key);
    // The own key must be asked for exactly once in the call, so a binding that retries its key
    // after getting no answer fails here even though the check above passes.
    EXPECT_EQ(host_.LookupCount(binding.key), 1u);
  }
}

}  // namespace
}  // namespace zova_test
