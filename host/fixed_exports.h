// The exports that are not host bindings: entry points, records, the resolver and the string accessors.
// ZOVA_C_EXPORT(symbol) names an undecorated symbol; ZOVA_CXX_EXPORT(signature) a C++ one, as demangled.
// No include guard: every includer defines both macros, includes this file, and undefines them.
ZOVA_C_EXPORT(ZOVAPluginMain)
ZOVA_C_EXPORT(PluginEntry)
#define ZOVA_FUNCTION(name, parameters, declaration) ZOVA_C_EXPORT(name##Method)
#include "host/function_list.h"
#undef ZOVA_FUNCTION
ZOVA_C_EXPORT(gResolver)
ZOVA_CXX_EXPORT("HCallResolver(char const*)")
ZOVA_CXX_EXPORT("ZOVAstringStruct::Length()")
ZOVA_CXX_EXPORT("ZOVAstringStruct::CString()")
ZOVA_CXX_EXPORT("ZOVAstringStruct::PString()")
