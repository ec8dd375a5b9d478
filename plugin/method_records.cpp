// The records that describe the six functions to the host: address, declaration text, console-safe flag.
#include "plugin/method_records.h"

#include "codecs/codec_functions.h"

// The declarations are the host language's own syntax; the host parses them and applies their defaults.
#define ZOVA_FUNCTION(name, parameters, declaration) \
  ZOVAmethodDefinition name##Method = {reinterpret_cast<const void*>(&name), 0, declaration, kZOVAConsoleSafeFlag};
#include "codecs/function_list.h"
#undef ZOVA_FUNCTION
