// The escapes of a block whose "%" stand close together, found start by start as the walk finds them.
#include "codecs/url_component/decode_kernels.h"

namespace zova::url_component {

uint64_t EscapeStartsInTurn(uint64_t percents) {
  uint64_t starts = 0;
  uint64_t ahead = percents;
  while (ahead != 0) {
    const uint64_t start = ahead & (~ahead + 1);  // the lowest "%" left
    starts |= start;
    ahead &= ~(start | start << 1 | start << 2 | (start - 1));
  }
  return starts;
}

}  // namespace zova::url_component
