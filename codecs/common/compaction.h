// The byte-shuffle controls that squeeze the dropped bytes out of a group of eight, for the decoders' kernels.
#pragma once

namespace zova {

// For each 8-bit mask of the bytes kept, `index` lists their positions in order and `kept` counts them. The
// places after them get 0x80, which a byte shuffle turns into zero: the kernels write them over with the next
// group's bytes, or leave them to the walk, which writes them again.
struct KeptBytes {
  alignas(8) unsigned char index[256][8];
  unsigned char kept[256];
};

constexpr KeptBytes MakeKeptBytes() {
  KeptBytes table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    int out = 0;
    for (int k = 0; k < 8; ++k) {
      if (mask >> k & 1) table.index[mask][out++] = static_cast<unsigned char>(k);
    }
    table.kept[mask] = static_cast<unsigned char>(out);
    while (out < 8) table.index[mask][out++] = 0x80;
  }
  return table;
}
inline constexpr KeptBytes kKeptBytes = MakeKeptBytes();

}  // namespace zova
