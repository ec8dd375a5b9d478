// GMime 3.0's Base64 and quoted-printable codecs as contenders, each run whole over the input into a warm
// buffer it is given, as a mail program calls them on a part it holds in memory. The state each call starts
// from is the one the library's own context set-up gives.
#include <gmime/gmime-encodings.h>

#include "bench/contenders.h"
#include "bench/placed_buffer.h"

namespace zova_bench {
namespace {

GMimeEncoding Started(GMimeContentEncoding encoding, bool encode) {
  GMimeEncoding state;
  if (encode) {
    g_mime_encoding_init_encode(&state, encoding);
  } else {
    g_mime_encoding_init_decode(&state, encoding);
  }
  return state;
}

using Step = size_t (*)(const unsigned char* in, size_t length, unsigned char* out, int* state, guint32* save);

// One whole-input call of a step or close function, from a fresh state, into a buffer of the room the
// library asks for this input.
Runner WholeInput(const PreparedInput& input, GMimeContentEncoding encoding, bool encode, Step step) {
  GMimeEncoding start = Started(encoding, encode);
  SharedBuffer out = OutputBuffer(g_mime_encoding_outlen(&start, input.largestLength));
  return [out, start, step, &input](size_t v) {
    GMimeEncoding state = start;
    return step(input.bytes(v), input.lengths[v], out->data(), &state.state, &state.save);
  };
}

const bool registered = AddContenders({
    // GMime always breaks Base64 lines, at 76 characters with LF alone, and ends the text with one.
    {Operation::kEncodeBase64, "gmime", "g_mime_encoding_base64_encode_close, 76-column LF lines", Wrapped76,
     /*sameResult=*/false,
     [](const Workload&, const PreparedInput& input) {
       return WholeInput(input, GMIME_CONTENT_ENCODING_BASE64, true, &g_mime_encoding_base64_encode_close);
     }},
    {Operation::kDecodeBase64, "gmime", "g_mime_encoding_base64_decode_step", AnyWorkload, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) {
       return WholeInput(input, GMIME_CONTENT_ENCODING_BASE64, false, &g_mime_encoding_base64_decode_step);
     }},
    // GMime ends lines, soft breaks included, with LF alone (a CR before an LF goes), so its text is not zova's.
    {Operation::kEncodeQuotedPrintable, "gmime", "g_mime_encoding_quoted_encode_close", AnyWorkload,
     /*sameResult=*/false,
     [](const Workload&, const PreparedInput& input) {
       return WholeInput(input, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE, true, &g_mime_encoding_quoted_encode_close);
     }},
    {Operation::kDecodeQuotedPrintable, "gmime", "g_mime_encoding_quoted_decode_step", AnyWorkload,
     /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) {
       return WholeInput(input, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE, false, &g_mime_encoding_quoted_decode_step);
     }},
});

}  // namespace
}  // namespace zova_bench
