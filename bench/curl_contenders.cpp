// libcurl's URL escaping as contenders: counted input, allocated results freed per call, any byte value.
#include <curl/curl.h>

#include "bench/contenders.h"

namespace zova_bench {
namespace {

// libcurl builds results in a buffer it caps at 8,000,000 bytes; an escape is at most three bytes a byte.
constexpr size_t kLargestEscapedInput = 8'000'000 / 3;

// One easy handle for the process: the escaping calls take one, though they keep no state in it.
CURL* Handle() {
  static CURL* handle = curl_easy_init();
  return handle;
}

const bool registered = AddContenders({
    // It leaves "~" as it is, which zova escapes, so random bytes come out a little shorter.
    {Operation::kEncodeURLComponent, "curl", "curl_easy_escape", AnyWorkload, /*sameResult=*/false,
     [](const Workload&, const PreparedInput& input) -> Runner {
       return [&input](size_t v) {
         char* out = curl_easy_escape(Handle(), input.texts[v], int(input.lengths[v]));
         if (out == nullptr) return kNilResult;
         const size_t length = std::char_traits<char>::length(out);
         curl_free(out);
         return length;
       };
     },
     kLargestEscapedInput},
    {Operation::kDecodeURLComponent, "curl", "curl_easy_unescape", AnyWorkload, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       return [&input](size_t v) {
         int length = 0;
         char* out = curl_easy_unescape(Handle(), input.texts[v], int(input.lengths[v]), &length);
         if (out == nullptr) return kNilResult;
         curl_free(out);
         return size_t(length);
       };
     }},
});

}  // namespace
}  // namespace zova_bench
