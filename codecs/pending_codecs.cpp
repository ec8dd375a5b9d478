// Placeholders for the codecs still to come: each returns nil, as for a nil input.
#include "plugin/codec_functions.h"

ZOVAstringStruct* DecodeBase64(ZOVAstringStruct*, ZOVAtextEncodingStruct*) { return nullptr; }
ZOVAstringStruct* EncodeQuotedPrintable(ZOVAstringStruct*) { return nullptr; }
ZOVAstringStruct* DecodeQuotedPrintable(ZOVAstringStruct*, ZOVAtextEncodingStruct*) { return nullptr; }
ZOVAstringStruct* EncodeURLComponent(ZOVAstringStruct*) { return nullptr; }
ZOVAstringStruct* DecodeURLComponent(ZOVAstringStruct*, ZOVAtextEncodingStruct*) { return nullptr; }
