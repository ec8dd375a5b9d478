// modp's Base64 and URL codecs as contenders, each writing into a warm buffer it is given. Its Base64 calls
// know no line breaks: on text in lines they are called once per line, as a caller would have to.
#include <modp_b64.h>
#include <modp_burl.h>

#include <cstring>

#include "bench/contenders.h"
#include "bench/placed_buffer.h"

namespace zova_bench {
namespace {

// Lines of `width` characters (whole groups of four, three bytes each), each full one followed by CR LF, as
// zova writes them.
size_t EncodeLines(char* out, const char* in, size_t n, int width) {
  const size_t bytesPerLine = size_t(width) / 4 * 3;
  char* const start = out;
  for (size_t done = 0; done < n; done += bytesPerLine) {
    const size_t line = n - done < bytesPerLine ? n - done : bytesPerLine;
    out += modp_b64_encode(out, in + done, line);  // it ends the text with a zero, which CR overwrites
    if (line == bytesPerLine) {
      *out++ = '\r';
      *out++ = '\n';
    }
  }
  return size_t(out - start);
}

// Each line up to its LF, less a CR before it; kNilResult when a line is not whole groups of the alphabet.
size_t DecodeLines(char* out, const char* in, size_t n) {
  char* const start = out;
  const char* const end = in + n;
  while (in < end) {
    const char* lf = static_cast<const char*>(std::memchr(in, '\n', size_t(end - in)));
    const char* lineEnd = lf != nullptr ? lf : end;
    const char* textEnd = lineEnd > in && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    const size_t written = modp_b64_decode(out, in, size_t(textEnd - in));
    if (written == size_t(-1)) return kNilResult;
    out += written;
    in = lf != nullptr ? lf + 1 : end;
  }
  return size_t(out - start);
}

const bool registered = AddContenders({
    {Operation::kEncodeBase64, "modp", "modp_b64_encode", Unwrapped, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(modp_b64_encode_len(input.largestLength));
       return [out, &input](size_t v) { return modp_b64_encode(out->chars(), input.texts[v], input.lengths[v]); };
     }},
    {Operation::kEncodeBase64, "modp-lines", "modp_b64_encode, called per line", Wrapped, /*sameResult=*/true,
     [](const Workload& workload, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(input.largestOutput + 1);
       return [out, &input, width = workload.lines.width](size_t v) {
         return EncodeLines(out->chars(), input.texts[v], input.lengths[v], width);
       };
     }},
    {Operation::kDecodeBase64, "modp", "modp_b64_decode", Unwrapped, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(modp_b64_decode_len(input.largestLength));
       return [out, &input](size_t v) {
         const size_t length = modp_b64_decode(out->chars(), input.texts[v], input.lengths[v]);
         return length == size_t(-1) ? kNilResult : length;
       };
     }},
    // A line that breaks a group of four is not Base64 on its own, so it takes whole-group lines only.
    {Operation::kDecodeBase64, "modp-lines", "modp_b64_decode, called per line", WrappedInWholeGroups,
     /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(modp_b64_decode_len(input.largestLength));
       return [out, &input](size_t v) { return DecodeLines(out->chars(), input.texts[v], input.lengths[v]); };
     }},
    // It writes "+" for a space, which zova escapes as "%20", so text comes out shorter.
    {Operation::kEncodeURLComponent, "modp", "modp_burl_encode", AnyWorkload, /*sameResult=*/false,
     [](const Workload&, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(modp_burl_encode_len(input.largestLength));
       return [out, &input](size_t v) { return modp_burl_encode(out->chars(), input.texts[v], input.lengths[v]); };
     }},
    // The raw decoder leaves "+" as it is, as zova does.
    {Operation::kDecodeURLComponent, "modp", "modp_burl_decode_raw", AnyWorkload, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(modp_burl_decode_len(input.largestLength));
       return [out, &input](size_t v) {
         return modp_burl_decode_raw(out->chars(), input.texts[v], input.lengths[v]);
       };
     }},
});

}  // namespace
}  // namespace zova_bench
