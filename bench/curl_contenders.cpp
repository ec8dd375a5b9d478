// libcurl's URL escaping as contenders: counted input, allocated results freed per call, any byte value.
#include <curl/curl.h>

#include "bench/contenders.h"

namespace zova_bench {
namespace {

// One easy handle for the process: the escaping calls take one, though they keep no state in it.
CURL* Handle() {
  static CURL* handle = curl_easy_init();
  return handle;
}

const bool registered = AddContenders({
    {Operation::kEncodeURLComponent, "curl", AnyWorkload,
     [](const Workload&, const std::string& input) -> Runner {
       return [input] {
         char* out = curl_easy_escape(Handle(), input.data(), int(input.size()));
         if (out == nullptr) return kNilResult;
         const size_t length = std::char_traits<char>::length(out);
         curl_free(out);
         return length;
       };
     }},
    {Operation::kDecodeURLComponent, "curl", AnyWorkload,
     [](const Workload&, const std::string& input) -> Runner {
       return [input] {
         int length = 0;
         char* out = curl_easy_unescape(Handle(), input.data(), int(input.size()), &length);
         if (out == nullptr) return kNilResult;
         curl_free(out);
         return size_t(length);
       };
     }},
});

}  // namespace
}  // namespace zova_bench
