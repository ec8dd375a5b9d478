// The binding layer's exports that are not host bindings: entry points, the resolver and the string accessors.
// Each plug-in adds its own method records to these. ZOVA_C_EXPORT(symbol) names an undecorated symbol;
// ZOVA_CXX_EXPORT(signature) a C++ one, as demangled.
// No include guard: every includer defines both macros, includes this file, and undefines them.
ZOVA_C_EXPORT(ZOVAPluginMain)
ZOVA_C_EXPORT(PluginEntry)
ZOVA_C_EXPORT(gResolver)
ZOVA_CXX_EXPORT("HCallResolver(char const*)")
ZOVA_CXX_EXPORT("ZOVAstringStruct::Length()")
ZOVA_CXX_EXPORT("ZOVAstringStruct::CString()")
ZOVA_CXX_EXPORT("ZOVAstringStruct::PString()")
