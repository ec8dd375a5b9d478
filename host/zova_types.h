// The records and handles that the host and the plug-in share, laid out word for word as the host reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/export.h"

// Objects the plug-in knows only by address: the host creates them and never shows their insides.
struct ZOVAobjectStruct;
struct ZOVAcontrolInstanceStruct;
struct ZOVAwindowStruct;
struct ZOVAgraphicsStruct;
struct ZOVApictureStruct;
struct ZOVAsoundStruct;
struct ZOVAsocketStruct;
struct ZOVAfolderItemStruct;
struct ZOVAmemoryBlockStruct;
struct ZOVAclassRefStruct;
struct ZOVAintArrayStruct;
struct ZOVAstringArrayStruct;
struct ZOVAobjectArrayStruct;
struct ZOVAdbDatabaseStruct;
struct ZOVAdbCursorStruct;
struct ZOVAtextEncodingStruct;
struct dbDatabase;
struct dbCursor;

// Records that the plug-in passes on by address without reading them.
struct ZOVAdbEngineDefinition;
struct ZOVAdbTableDefinition;
struct ZOVAdbCursorDefinition;
struct ZOVApictureDescription;
struct ZOVAsoundDescription;
struct ZOVAfontStyle;
namespace QX {
struct Rect;
}

// A pixel format code: a 32-bit value of its own type, so that it keeps its name in exported signatures.
enum QXPixelType : int32_t {};

// The resolver maps a key text to the address of a host service, or nil when the host has none.
using ZOVAResolver = void* (*)(const char* key);

// The host's string object. The plug-in reads words 1 and 3 only; the rest belongs to the host.
struct ZOVAstringStruct {
  uint32_t hostWord0;
  unsigned char* buffer;  // length-prefix byte, the text, one byte that ends it
  uint32_t hostWord2;
  int32_t byteLength;     // text bytes, counting neither the prefix nor the ending byte

  // A nil handle reads as the empty string; these make no host call.
  ZOVA_EXPORT int Length();
  ZOVA_EXPORT const char* CString();
  ZOVA_EXPORT const char* PString();
};

// One function offered to the host language: 16 bytes, four little-endian words.
struct ZOVAmethodDefinition {
  const void* function;
  uint32_t reserved;
  const char* declaration;
  uint32_t flags;
};

// The form of a method record that hosts older than 5.9 read: the first three words, without flags.
struct ZOVAmethodDefinitionV1 {
  const void* function;
  uint32_t reserved;
  const char* declaration;
};

// Bit value in the flags word of a method or class definition that marks it safe for console programs.
inline constexpr uint32_t kZOVAConsoleSafeFlag = 4;

// Definition records whose method arrays the registration bindings may rewrite. Only the named words are
// the plug-in's concern; the padding words keep them at the byte offsets the host reads (word n at 4 × n).
struct ZOVAclassDefinition {
  uint32_t hostWords0to3[4];
  int32_t dataOffset;  // word 4: where the plug-in's data lies inside an instance
  uint32_t hostWords5to8[4];
  ZOVAmethodDefinition* methods;  // word 9
  int32_t methodCount;            // word 10
  uint32_t hostWords11to19[9];
  uint32_t flags;  // word 20
};

struct ZOVAcontrol {
  uint32_t hostWords0to9[10];
  ZOVAmethodDefinition* methods;  // word 10
  int32_t methodCount;            // word 11
  uint32_t hostWords12to14[3];
  int32_t dataOffset;  // word 15
};

struct ZOVAinterfaceDefinition {
  uint32_t hostWords0to1[2];
  ZOVAmethodDefinition* methods;  // word 2
  int32_t methodCount;            // word 3
};

struct ZOVAmoduleDefinition {
  uint32_t hostWords0to1[2];
  ZOVAmethodDefinition* methods;  // word 2
  int32_t methodCount;            // word 3
};

struct ZOVAevent {
  uint32_t hostWord0;
  uint32_t instanceWord;  // word 1: what the event-instance service is handed
};

// The host reads these records and handles directly, so the build stops if their layout drifts.
static_assert(sizeof(void*) == 4, "the plug-in is built for 32-bit x86 only");
static_assert(sizeof(long) == 4 && sizeof(int) == 4, "long and int are 32-bit words on this host");
static_assert(sizeof(QXPixelType) == 4);
static_assert(sizeof(ZOVAmethodDefinition) == 16);
static_assert(sizeof(ZOVAmethodDefinitionV1) == 12);
static_assert(offsetof(ZOVAmethodDefinition, function) == 0 && offsetof(ZOVAmethodDefinition, reserved) == 4 &&
              offsetof(ZOVAmethodDefinition, declaration) == 8 && offsetof(ZOVAmethodDefinition, flags) == 12);
static_assert(offsetof(ZOVAstringStruct, buffer) == 4 && offsetof(ZOVAstringStruct, byteLength) == 12);
static_assert(offsetof(ZOVAclassDefinition, dataOffset) == 16 && offsetof(ZOVAclassDefinition, methods) == 36 &&
              offsetof(ZOVAclassDefinition, methodCount) == 40 && offsetof(ZOVAclassDefinition, flags) == 80);
static_assert(offsetof(ZOVAcontrol, methods) == 40 && offsetof(ZOVAcontrol, methodCount) == 44 &&
              offsetof(ZOVAcontrol, dataOffset) == 60);
static_assert(offsetof(ZOVAinterfaceDefinition, methods) == 8 && offsetof(ZOVAinterfaceDefinition, methodCount) == 12);
static_assert(offsetof(ZOVAmoduleDefinition, methods) == 8 && offsetof(ZOVAmoduleDefinition, methodCount) == 12);
static_assert(offsetof(ZOVAevent, instanceWord) == 4);
