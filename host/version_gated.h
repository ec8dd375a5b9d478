// Registration of definitions whose method arrays hosts older than 5.9 read in the 12-byte record form.
#pragma once

#include "host/binding_rule.h"

namespace zova {

// Hosts from this version on read 16-byte method records; older ones read the 12-byte form.
inline constexpr double kFullMethodRecordVersion = 5.9;

// Copies n 16-byte records into a new array of 12-byte records: the very block that malloc returned for exactly
// n x 12 bytes (0 bytes for a count of 0 or less, which copies nothing), or nil when malloc gave none or the size
// does not fit the address space. The plug-in never releases the copy.
ZOVAmethodDefinitionV1* ShrinkDefinitionArray(const ZOVAmethodDefinition* methods, int32_t count);

// Whether an array is one of the 12-byte copies this library made and noted.
bool IsShrunkCopy(const void* methods);

// Binds the key, converts the definition's array for an old host (also while the key is unanswered), then
// hands the definition to the service if there is one.
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAclassDefinition* definition);
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAcontrol* definition);
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAinterfaceDefinition* definition);
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAmoduleDefinition* definition);

}  // namespace zova
