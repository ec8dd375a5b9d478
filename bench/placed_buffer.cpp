// Page-placed benchmark buffers: a page-aligned heap block, used from the placement's page offset on.
#include "bench/placed_buffer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zova_bench {

unsigned char* AllocatePlaced(size_t bytes, Placement placement) {
  void* block = nullptr;
  // The offset is added to the size, so that `bytes` bytes still fit from the returned address on.
  if (posix_memalign(&block, kPageBytes, PageOffset(placement) + bytes) != 0) return nullptr;
  return static_cast<unsigned char*>(block) + PageOffset(placement);
}

void FreePlaced(unsigned char* start) {
  // Rounding down to the page start finds the block because both offsets, 64 and 2112, are below
  // 4096. It holds only for the address AllocatePlaced returned, not for one moved into a later
  // page.
  if (start != nullptr) std::free(start - reinterpret_cast<uintptr_t>(start) % kPageBytes);
}

PlacedBuffer::PlacedBuffer(size_t bytes, Placement placement)
    : data_(AllocatePlaced(bytes, placement)), size_(bytes) {
  if (data_ == nullptr) {
    std::fprintf(stderr, "no memory for a benchmark buffer of %zu bytes\n", bytes);
    std::abort();
  }
  std::memset(data_, 0, bytes);
}

PlacedBuffer::PlacedBuffer(std::string_view contents, Placement placement)
    : PlacedBuffer(contents.size() + 1, placement) {
  std::memcpy(data_, contents.data(), contents.size());
  // The delegated constructor counted the ending zero in size_; here it is left out again.
  size_ = contents.size();
}

PlacedBuffer::~PlacedBuffer() { FreePlaced(data_); }

}  // namespace zova_bench
