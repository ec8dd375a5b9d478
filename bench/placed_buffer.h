// Benchmark buffers at fixed offsets within their pages, touched once, so every run and every contender reads
// and writes memory laid out alike and already mapped.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace zova_bench {

// Where a buffer starts within its 4 KiB page. Inputs and outputs start on cache lines, half a page apart: a
// load and a store whose addresses differ by a multiple of 4 KiB look alike to the processor's store
// forwarding, and such false matches move small-input figures by up to a third. Half a page apart, a read
// and a write at the same position stay 2 KiB from aliasing, and Base64's 3:4 drift over a 4 KiB input
// (at most 1,400 bytes) keeps them more than 600 bytes away.
enum class Placement { kInput, kOutput };
inline constexpr size_t kPageBytes = 4096;
// 64: room before the first byte for a host string's object and length-prefix byte (see lean_host.cpp).
inline constexpr size_t kHeaderBytes = 64;
constexpr size_t PageOffset(Placement placement) {
  return placement == Placement::kInput ? kHeaderBytes : kHeaderBytes + kPageBytes / 2;
}

// A block whose byte at the returned address lies at the placement's page offset, with kHeaderBytes of the
// block before it that the caller may use; nullptr when memory runs out. FreePlaced releases it: the block
// starts at the page that holds that byte.
unsigned char* AllocatePlaced(size_t bytes, Placement placement);
void FreePlaced(unsigned char* start);

// An owned placed buffer, filled with zeros when made so that its pages are mapped before any timing.
class PlacedBuffer {
 public:
  PlacedBuffer(size_t bytes, Placement placement);
  // These bytes and a zero after them, for calls that read zero-terminated text.
  PlacedBuffer(std::string_view contents, Placement placement);
  ~PlacedBuffer();
  PlacedBuffer(const PlacedBuffer&) = delete;
  PlacedBuffer& operator=(const PlacedBuffer&) = delete;

  unsigned char* data() const { return data_; }
  char* chars() const { return reinterpret_cast<char*>(data_); }
  size_t size() const { return size_; }
  std::string_view view() const { return {chars(), size_}; }

 private:
  unsigned char* data_;
  size_t size_;
};

// A warm output buffer, shared by a runner and its copies.
using SharedBuffer = std::shared_ptr<PlacedBuffer>;
inline SharedBuffer OutputBuffer(size_t bytes) { return std::make_shared<PlacedBuffer>(bytes, Placement::kOutput); }

}  // namespace zova_bench
