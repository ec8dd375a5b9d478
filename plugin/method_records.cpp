// The records that describe the six functions to the host: address, declaration text, console-safe flag.
#include "plugin/method_records.h"

#include "codecs/codec_functions.h"

// The declarations are the host language's own syntax; the host parses them and applies their defaults.
ZOVAmethodDefinition EncodeBase64Method = {
    reinterpret_cast<const void*>(&EncodeBase64), 0,
    "EncodeBase64(data As String, lineWrap As Integer = 76) As String", kZOVAConsoleSafeFlag};
ZOVAmethodDefinition DecodeBase64Method = {
    reinterpret_cast<const void*>(&DecodeBase64), 0,
    "DecodeBase64(data As String, encoding as TextEncoding = nil) As String", kZOVAConsoleSafeFlag};
ZOVAmethodDefinition EncodeQuotedPrintableMethod = {
    reinterpret_cast<const void*>(&EncodeQuotedPrintable), 0,
    "EncodeQuotedPrintable(data As String) As String", kZOVAConsoleSafeFlag};
ZOVAmethodDefinition DecodeQuotedPrintableMethod = {
    reinterpret_cast<const void*>(&DecodeQuotedPrintable), 0,
    "DecodeQuotedPrintable(data As String, encoding as TextEncoding = nil) As String", kZOVAConsoleSafeFlag};
ZOVAmethodDefinition EncodeURLComponentMethod = {
    reinterpret_cast<const void*>(&EncodeURLComponent), 0,
    "EncodeURLComponent(data As String) As String", kZOVAConsoleSafeFlag};
ZOVAmethodDefinition DecodeURLComponentMethod = {
    reinterpret_cast<const void*>(&DecodeURLComponent), 0,
    "DecodeURLComponent(data As String, encoding as TextEncoding = nil) As String", kZOVAConsoleSafeFlag};
