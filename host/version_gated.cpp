// Version-gated registration: the 12-byte copies of method arrays for old hosts, and the record of copies made.
#include "host/version_gated.h"

#include <atomic>
#include <cstdlib>

#include "host/bindings.h"

namespace zova {
namespace {

// The addresses of every copy made, so that a definition registered again is seen to hold a copy already. They
// are kept apart from the copies, which are exactly the blocks malloc returned, for the host to size or free as
// it likes. A plug-in registers tens of definitions, all of which the first table holds; further tables are
// allocated as the chain fills and linked at its end. Entries are claimed by one atomic count and filled by one
// atomic store each, so any number of threads may register at once without a lock.
// 1023 entries and the link make a table of 4096 bytes: one page, and the size of no copy (12 does not divide it).
constexpr uint32_t kCopiesPerTable = 1023;
struct CopyTable {
  std::atomic<const void*> copies[kCopiesPerTable];
  std::atomic<CopyTable*> next;
};
static_assert(sizeof(CopyTable) == 4096);

constinit CopyTable gFirstCopyTable{};
constinit std::atomic<uint32_t> gCopiesClaimed{0};

// A new, empty table linked at the end of the chain that follows `table`; nil when malloc has no memory. When
// another thread links one first, this one goes on after it, so no table is ever lost or freed.
CopyTable* AppendTable(CopyTable* table) {
  auto* fresh = static_cast<CopyTable*>(std::malloc(sizeof(CopyTable)));
  if (fresh == nullptr) return nullptr;
  for (auto& copy : fresh->copies) copy.store(nullptr, std::memory_order_relaxed);
  fresh->next.store(nullptr, std::memory_order_relaxed);
  CopyTable* at = table;
  CopyTable* expected = nullptr;
  while (!at->next.compare_exchange_weak(expected, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
    if (expected != nullptr) {
      at = expected;
      expected = nullptr;
    }
  }
  return table->next.load(std::memory_order_acquire);
}

// The table that holds entry `index`, allocating the tables up to it; nil when one of them gets no memory.
CopyTable* TableHolding(uint32_t index) {
  CopyTable* table = &gFirstCopyTable;
  for (uint32_t hops = index / kCopiesPerTable; hops > 0; --hops) {
    CopyTable* next = table->next.load(std::memory_order_acquire);
    if (next == nullptr) next = AppendTable(table);
    if (next == nullptr) return nullptr;
    table = next;
  }
  return table;
}

// Notes a copy. Without memory for a further table the copy goes unnoted: the registration still hands the host
// its copy, and only a second registration of the same definition, which the host's contract rules out, would
// shrink that copy again. Leaving the definition unconverted instead would have the host misread every record.
void RememberCopy(const void* copy) {
  const uint32_t index = gCopiesClaimed.fetch_add(1, std::memory_order_acq_rel);
  CopyTable* table = TableHolding(index);
  if (table != nullptr) table->copies[index % kCopiesPerTable].store(copy, std::memory_order_release);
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
  // Without memory for records the definition keeps its own array; an empty copy has no record to lose, so the
  // definition takes whatever the allocation of 0 bytes gave.
  if (copy == nullptr && definition->methodCount > 0) return;
  if (copy != nullptr) RememberCopy(copy);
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
  uint64_t bytes = uint64_t{records} * sizeof(ZOVAmethodDefinitionV1);
  if (bytes > SIZE_MAX) return nullptr;
  auto* copy = static_cast<ZOVAmethodDefinitionV1*>(std::malloc(static_cast<size_t>(bytes)));
  if (copy == nullptr) return nullptr;
  for (uint32_t i = 0; i < records; ++i) {
    copy[i].function = methods[i].function;
    copy[i].reserved = methods[i].reserved;
    copy[i].declaration = methods[i].declaration;
  }
  return copy;
}

bool IsShrunkCopy(const void* methods) {
  if (methods == nullptr) return false;  // an entry claimed but not yet filled reads nil
  const uint32_t claimed = gCopiesClaimed.load(std::memory_order_acquire);
  const CopyTable* table = &gFirstCopyTable;
  for (uint32_t index = 0; index < claimed; ++index) {
    if (index > 0 && index % kCopiesPerTable == 0) {
      table = table->next.load(std::memory_order_acquire);
      if (table == nullptr) return false;  // a table that got no memory: nothing lies beyond it
    }
    if (table->copies[index % kCopiesPerTable].load(std::memory_order_acquire) == methods) return true;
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
