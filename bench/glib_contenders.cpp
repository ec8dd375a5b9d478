// GLib's Base64 and URI escaping as contenders. Its Base64 steps write into a warm buffer they are given; its
// URI calls allocate their results, which are freed per call. The string calls read zero-terminated text, so
// they contend on text workloads only; the byte calls take any input.
#include <glib.h>

#include "bench/contenders.h"
#include "bench/placed_buffer.h"

namespace zova_bench {
namespace {

// What g_base64_encode_step asks of its buffer: four characters per group of three and one more group, four
// characters that the state may hold back, and with line breaks one LF per 76 characters and one more.
size_t Base64EncodeRoom(size_t n) {
  const size_t characters = (n / 3 + 1) * 4 + 4;
  return characters + characters / 76 + 1;
}

Runner Base64Encode(const PreparedInput& input, gboolean breakLines) {
  SharedBuffer out = OutputBuffer(Base64EncodeRoom(input.largestLength));
  return [out, &input, breakLines](size_t v) {
    gint state = 0, save = 0;
    char* text = out->chars();
    const gsize written = g_base64_encode_step(input.bytes(v), input.lengths[v], breakLines, text, &state, &save);
    return size_t(written + g_base64_encode_close(breakLines, text + written, &state, &save));
  };
}

const bool registered = AddContenders({
    {Operation::kEncodeBase64, "glib", "g_base64_encode_step and _close", Unwrapped, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) { return Base64Encode(input, FALSE); }},
    // GLib breaks lines at 76 characters with LF alone, and ends the text with one.
    {Operation::kEncodeBase64, "glib", "g_base64_encode_step and _close, 76-column LF lines", Wrapped76,
     /*sameResult=*/false, [](const Workload&, const PreparedInput& input) { return Base64Encode(input, TRUE); }},
    // GLib's decoder passes over line breaks as ours does, so it takes wrapped input too.
    {Operation::kDecodeBase64, "glib", "g_base64_decode_step", AnyWorkload, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(input.largestLength / 4 * 3 + 3);
       return [out, &input](size_t v) {
         gint state = 0;
         guint save = 0;
         return size_t(g_base64_decode_step(input.texts[v], input.lengths[v], out->data(), &state, &save));
       };
     }},
    // No reserved characters allowed through, no UTF-8 left as it is: every byte but the unreserved ones escaped.
    {Operation::kEncodeURLComponent, "glib", "g_uri_escape_string", TextWorkload, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       return [&input](size_t v) {
         char* out = g_uri_escape_string(input.texts[v], nullptr, FALSE);
         const size_t length = std::char_traits<char>::length(out);
         g_free(out);
         return length;
       };
     }},
    // It leaves "~" as it is, which zova escapes, so random bytes come out a little shorter.
    {Operation::kEncodeURLComponent, "glib-bytes", "g_uri_escape_bytes", AnyWorkload, /*sameResult=*/false,
     [](const Workload&, const PreparedInput& input) -> Runner {
       return [&input](size_t v) {
         char* out = g_uri_escape_bytes(input.bytes(v), input.lengths[v], nullptr);
         const size_t length = std::char_traits<char>::length(out);
         g_free(out);
         return length;
       };
     }},
    {Operation::kDecodeURLComponent, "glib", "g_uri_unescape_segment", TextWorkload, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       return [&input](size_t v) {
         char* out = g_uri_unescape_segment(input.texts[v], input.texts[v] + input.lengths[v], nullptr);
         if (out == nullptr) return kNilResult;
         const size_t length = std::char_traits<char>::length(out);
         g_free(out);
         return length;
       };
     }},
    {Operation::kDecodeURLComponent, "glib-bytes", "g_uri_unescape_bytes", AnyWorkload, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       return [&input](size_t v) {
         GBytes* out = g_uri_unescape_bytes(input.texts[v], gssize(input.lengths[v]), nullptr, nullptr);
         if (out == nullptr) return kNilResult;
         const size_t length = g_bytes_get_size(out);
         g_bytes_unref(out);
         return length;
       };
     }},
});

}  // namespace
}  // namespace zova_bench
