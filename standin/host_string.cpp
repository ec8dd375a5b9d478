// Allocation of stand-in host strings, with a guard page behind the buffer when asked for.
#include "standin/host_string.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace standin {
namespace {

// Transparent huge pages are 2 MiB on x86. A fresh one is cleared and mapped in one fault, where the same
// memory in 4 KiB pages takes 512: a 67 MB result spent about 20 ms on its faults in small pages and 4 ms
// in huge ones. Below two huge pages a buffer holds at most one whole one, so small buffers keep small pages.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeLayoutFrom = 2 * kHugePage;

struct Mapping {
  unsigned char* data = nullptr;  // `dataBytes` of fresh zero pages, then one PROT_NONE page
  size_t dataBytes = 0;
};

// `dataBytes`, a multiple of the page size, followed by a guard page. A large one ends on a huge-page
// boundary, so that every whole 2 MiB block of it can be a huge page: the buffer is placed at the end.
Mapping MapGuarded(size_t dataBytes, size_t page) {
  Mapping mapping{nullptr, dataBytes};
  if (dataBytes >= kHugeLayoutFrom) {
    // Room to move the end to the next huge-page boundary; what is left over on either side is given back.
    const size_t reserved = dataBytes + kHugePage + page;
    void* base = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base != MAP_FAILED) {
      const uintptr_t first = reinterpret_cast<uintptr_t>(base);
      const uintptr_t end = (first + dataBytes + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
      const uintptr_t start = end - dataBytes;
      if (start > first) munmap(base, start - first);
      if (first + reserved > end + page) munmap(reinterpret_cast<void*>(end + page), first + reserved - end - page);
      mapping.data = reinterpret_cast<unsigned char*>(start);
      madvise(mapping.data, dataBytes, MADV_HUGEPAGE);
    }
    // A nearly full address space may lack room for the reserve but not for the buffer itself: try that.
  }
  if (mapping.data == nullptr) {
    void* base = mmap(nullptr, dataBytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return {};
    mapping.data = static_cast<unsigned char*>(base);
  }
  mprotect(mapping.data + dataBytes, page, PROT_NONE);
  return mapping;
}

}  // namespace

HostString* AllocateString(const char* contents, int32_t length, const StringLayout& layout, uint32_t serial) {
  if (length < 0) return nullptr;
  auto* string = new HostString{};
  string->magic = kStringMagic;
  string->refCount = 1;
  string->byteLength = length;
  string->encoding = kNoEncoding;
  string->serial = serial;
  // Prefix byte + text + ending byte.
  const size_t bufferBytes = size_t(length) + 2;
  // Fresh pages from the system read as zero, and so does a block from calloc: only a sentinel is a fill.
  const bool fill = contents == nullptr && layout.sentinelFill;
  if (layout.guardPages) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t mappedBytes = bufferBytes + layout.endSlack;
    const Mapping mapping = MapGuarded((mappedBytes + page - 1) / page * page, page);
    if (mapping.data == nullptr) {
      delete string;
      return nullptr;
    }
    string->mapping = mapping.data;
    string->mappingBytes = mapping.dataBytes + page;
    string->buffer = mapping.data + mapping.dataBytes - mappedBytes;
    string->guarded = true;
    string->textAccess = PROT_READ | PROT_WRITE;
  } else {
    string->mappingBytes = bufferBytes;
    string->mapping = contents != nullptr || fill ? std::malloc(bufferBytes) : std::calloc(bufferBytes, 1);
    if (string->mapping == nullptr) {
      delete string;
      return nullptr;
    }
    string->buffer = static_cast<unsigned char*>(string->mapping);
  }
  string->buffer[0] = static_cast<unsigned char>(length > 255 ? 255 : length);
  unsigned char* text = string->buffer + 1;
  if (contents != nullptr) {
    std::memcpy(text, contents, size_t(length));
    text[length] = 0;
  } else if (fill) {
    std::memset(text, layout.sentinel, size_t(length) + 1);
  }
  return string;
}

size_t TextPageBytes(const HostString* string) {
  return string->guarded ? string->mappingBytes - size_t(sysconf(_SC_PAGESIZE)) : 0;
}

void UpdateTextAccess(HostString* string) {
  if (!string->guarded) return;
  const bool open = string->refCount > string->openAbove;
  const bool strict = string->openAbove > 0;
  const int access = !open ? PROT_NONE : strict ? PROT_READ : PROT_READ | PROT_WRITE;
  if (access == string->textAccess) return;
  mprotect(string->mapping, TextPageBytes(string), access);
  string->textAccess = access;
}

void DestroyString(HostString* string) {
  if (string == nullptr) return;
  if (string->guarded) {
    munmap(string->mapping, string->mappingBytes);
  } else {
    std::free(string->mapping);
  }
  string->magic = 0;
  delete string;
}

}  // namespace standin
