// Registration of definitions whose method arrays hosts older than 5.9 read in the 12-byte record form.
#pragma once

#include "host/binding_rule.h"

namespace zova {

// Hosts from this version on read 16-byte method records; older ones read the 12-byte form.
inline constexpr double kFullMethodRecordVersion = 5.9;

// Copies n 16-byte records into a new array of 12-byte records and returns it; nil when memory runs out.
// A count of 0 or less copies nothing. The copy is never released.
ZOVAmethodDefinitionV1* ShrinkDefinitionArray(const ZOVAmethodDefinition* methods, int32_t count);

// Whether an array is one of the 12-byte copies this library made.
bool IsShrunkCopy(const void* methods);

// Binds the key, converts the definition's array for an old host (also while the key is unanswered), then
// hands the definition to the service if there is one.
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAclassDefinition* definition);
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAcontrol* definition);
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAinterfaceDefinition* definition);
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAmoduleDefinition* definition);

}  // namespace zova
