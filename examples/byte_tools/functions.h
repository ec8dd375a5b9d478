// The two functions this plug-in adds to the host language; the host reaches them through their records only.
#pragma once

#include "host/zova_types.h"

// The input's bytes in reverse order; nil gives nil.
ZOVAstringStruct* ReverseBytes(ZOVAstringStruct* data);

// How many bytes of the input have the value `byte`, in decimal; nil reads as the empty string and counts 0.
ZOVAstringStruct* CountByte(ZOVAstringStruct* data, int byte);
