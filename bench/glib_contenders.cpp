// GLib's Base64 and URI escaping as contenders; they allocate their results, which are freed per call.
// Its URI calls read zero-terminated text, so they contend on text workloads only.
#include <glib.h>

#include "bench/contenders.h"

namespace zova_bench {
namespace {

const bool registered = AddContenders({
    {Operation::kEncodeBase64, "glib", [](const Workload& w) { return w.lineWrap == 0; },
     [](const Workload&, const std::string& input) -> Runner {
       return [input] {
         gchar* out = g_base64_encode(reinterpret_cast<const guchar*>(input.data()), input.size());
         const size_t length = std::char_traits<char>::length(out);
         g_free(out);
         return length;
       };
     }},
    // GLib's decoder passes over line breaks as ours does, so it takes wrapped input too.
    {Operation::kDecodeBase64, "glib", AnyWorkload,
     [](const Workload&, const std::string& input) -> Runner {
       return [input] {
         gsize length = 0;
         guchar* out = g_base64_decode(input.c_str(), &length);
         g_free(out);
         return size_t(length);
       };
     }},
    // No reserved characters allowed through, no UTF-8 left as it is: every byte but the unreserved ones escaped.
    {Operation::kEncodeURLComponent, "glib", TextWorkload,
     [](const Workload&, const std::string& input) -> Runner {
       return [input] {
         char* out = g_uri_escape_string(input.c_str(), nullptr, FALSE);
         const size_t length = std::char_traits<char>::length(out);
         g_free(out);
         return length;
       };
     }},
    {Operation::kDecodeURLComponent, "glib", TextWorkload,
     [](const Workload&, const std::string& input) -> Runner {
       return [input] {
         char* out = g_uri_unescape_segment(input.data(), input.data() + input.size(), nullptr);
         if (out == nullptr) return kNilResult;
         const size_t length = std::char_traits<char>::length(out);
         g_free(out);
         return length;
       };
     }},
});

}  // namespace
}  // namespace zova_bench
