// The decoders' last step: the host's DefineEncoding attaches the caller's text encoding to the decoded bytes.
#pragma once

#include "host/zova_types.h"

namespace zova {

// The declaration by which the host finds its DefineEncoding method.
inline constexpr char kDefineEncodingDeclaration[] = "DefineEncoding( s as String, enc as TextEncoding ) as String";

// Takes the decoder's reference to `decoded`; returns the string for the host, carrying one reference.
ZOVAstringStruct* TagDecodedText(ZOVAstringStruct* decoded, ZOVAtextEncodingStruct* encoding);

}  // namespace zova
