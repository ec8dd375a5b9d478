// The one list of the six functions the plug-in adds to the host language, one line each, in registration order.
// Expanded by macros into the functions' declarations, their method records and PluginEntry's registrations;
// plugin/CMakeLists.txt reads the records' names from it for the plug-in's export list.
//
// ZOVA_FUNCTION(name, parameters, declaration)
//   name         the C++ function; its record is exported as <name>Method
//   parameters   the C++ parameters, named; every function returns a new ZOVAstringStruct*
//   declaration  the host language's own declaration, which the host parses (defaults included)
//
// No include guard: every includer defines ZOVA_FUNCTION, includes this file, and undefines it.
// clang-format off
ZOVA_FUNCTION(EncodeBase64,          (ZOVAstringStruct* data, int lineWrap),                      "EncodeBase64(data As String, lineWrap As Integer = 76) As String")
ZOVA_FUNCTION(DecodeBase64,          (ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding), "DecodeBase64(data As String, encoding as TextEncoding = nil) As String")
ZOVA_FUNCTION(EncodeQuotedPrintable, (ZOVAstringStruct* data),                                    "EncodeQuotedPrintable(data As String) As String")
ZOVA_FUNCTION(DecodeQuotedPrintable, (ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding), "DecodeQuotedPrintable(data As String, encoding as TextEncoding = nil) As String")
ZOVA_FUNCTION(EncodeURLComponent,    (ZOVAstringStruct* data),                                    "EncodeURLComponent(data As String) As String")
ZOVA_FUNCTION(DecodeURLComponent,    (ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding), "DecodeURLComponent(data As String, encoding as TextEncoding = nil) As String")
// clang-format on
