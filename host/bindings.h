// Declarations of every host binding, read off the one binding list, for the plug-in's own code.
#pragma once

#include "host/parameter_list.h"
#include "host/zova_types.h"

#define ZOVA_BINDING(kind, result, name, key, params) ZOVA_EXPORT result name(ZOVA_PARAMS params);
#include "host/binding_list.h"
#undef ZOVA_BINDING
