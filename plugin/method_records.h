// The six method definition records the plug-in exports and registers, in registration order.
#pragma once

#include "host/zova_types.h"

#define ZOVA_FUNCTION(name, parameters, declaration) ZOVA_EXPORT extern ZOVAmethodDefinition name##Method;
#include "codecs/function_list.h"
#undef ZOVA_FUNCTION
