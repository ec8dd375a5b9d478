// Version-gated registration: the 12-byte copies of method arrays for old hosts, and the registry of copies.
#include "host/version_gated.h"

#include <cstdlib>

#include "host/bindings.h"

namespace zova {
namespace {

// Each copy is allocated behind a node of a lock-free list, so that a definition registered again can be told
// to hold a copy already, without reading memory in front of an array that someone else allocated. The test walks
// every copy made so far; a plug-in registers tens of definitions, where that costs well under a microsecond
// (bench/binding_bench.cpp shows it, and how it grows far past that).
struct CopyNode {
  CopyNode* next;
  uint32_t padding;  // keeps the records 8-byte aligned behind the node, as malloc returned them
  ZOVAmethodDefinitionV1 records[];
};
static_assert(sizeof(CopyNode) == 8);

constinit std::atomic<CopyNode*> gShrunkCopies{nullptr};

void RememberCopy(CopyNode* node) {
  CopyNode* head = gShrunkCopies.load(std::memory_order_acquire);
  do {
    node->next = head;
  } while (!gShrunkCopies.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_acquire));
}

// The host's version as a 64-bit double. It arrives in an x87 register, which may hold more precision than a
// double; storing it to memory rounds it, so the threshold is compared double against double, as the host means.
double HostVersion() {
  volatile double version = ::ZOVAGetQXVersion();
  return version;
}

// Rewrites `methods` for a host that reads 12-byte records. NaN compares false, so it counts as a new host.
template <typename Definition> void ShrinkForOldHost(Definition* definition) {
  double version = HostVersion();
  if (!(version < kFullMethodRecordVersion)) return;
  if (IsShrunkCopy(definition->methods)) return;  // converted by an earlier registration: leave it as it is
  ZOVAmethodDefinitionV1* copy = ShrinkDefinitionArray(definition->methods, definition->methodCount);
  if (copy == nullptr) return;  // out of memory: the definition keeps its own array
  definition->methods = reinterpret_cast<ZOVAmethodDefinition*>(copy);
}

template <typename Definition> void Register(CacheSlot& slot, const char* key, Definition* definition) {
  void* service = Bind(slot, key);
  ShrinkForOldHost(definition);
  if (service != nullptr) CallService<void, Definition*>(service, definition);
}

}  // namespace

ZOVAmethodDefinitionV1* ShrinkDefinitionArray(const ZOVAmethodDefinition* methods, int32_t count) {
  uint32_t records = count > 0 ? static_cast<uint32_t>(count) : 0;
  // A count of up to 2^31 - 1 records of 12 bytes fits in size_t only with a 64-bit product: check it.
  uint64_t bytes = uint64_t{records} * sizeof(ZOVAmethodDefinitionV1) + sizeof(CopyNode);
  if (bytes > SIZE_MAX) return nullptr;
  auto* node = static_cast<CopyNode*>(std::malloc(static_cast<size_t>(bytes)));
  if (node == nullptr) return nullptr;
  for (uint32_t i = 0; i < records; ++i) {
    node->records[i].function = methods[i].function;
    node->records[i].reserved = methods[i].reserved;
    node->records[i].declaration = methods[i].declaration;
  }
  RememberCopy(node);
  return node->records;
}

bool IsShrunkCopy(const void* methods) {
  for (CopyNode* node = gShrunkCopies.load(std::memory_order_acquire); node != nullptr; node = node->next) {
    if (node->records == methods) return true;
  }
  return false;
}

void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAclassDefinition* definition) {
  Register(slot, key, definition);
}
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAcontrol* definition) {
  Register(slot, key, definition);
}
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAinterfaceDefinition* definition) {
  Register(slot, key, definition);
}
void RegisterVersionGated(CacheSlot& slot, const char* key, ZOVAmoduleDefinition* definition) {
  Register(slot, key, definition);
}

}  // namespace zova
