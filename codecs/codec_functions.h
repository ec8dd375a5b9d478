// The six functions the plug-in adds to the host language, as the host calls them through their records.
#pragma once

#include "host/zova_types.h"

// Each takes the host string handle of `data` (nil reads as empty) and returns a new string, or nil for a nil
// input; the result's one reference passes to the host. None is exported: the host reaches them by record.
#define ZOVA_FUNCTION(name, parameters, declaration) ZOVAstringStruct* name parameters;
#include "codecs/function_list.h"
#undef ZOVA_FUNCTION
