// OpenSSL's Base64 block codecs as contenders, each writing into a buffer it is given, malloc'd per call as a
// host would have to. They know no line breaks, so they contend on unwrapped workloads only.
#include <openssl/evp.h>

#include <cstdlib>

#include "bench/contenders.h"

namespace zova_bench {
namespace {

bool Unwrapped(const Workload& workload) { return workload.lineWrap == 0; }

const bool registered = AddContenders({
    {Operation::kEncodeBase64, "openssl", Unwrapped,
     [](const Workload&, const std::string& input) -> Runner {
       return [input] {
         // Four characters per started group of three, and the zero EVP_EncodeBlock writes after them.
         auto* out = static_cast<unsigned char*>(std::malloc((input.size() + 2) / 3 * 4 + 1));
         const int length = EVP_EncodeBlock(out, reinterpret_cast<const unsigned char*>(input.data()), int(input.size()));
         std::free(out);
         return size_t(length);
       };
     }},
    {Operation::kDecodeBase64, "openssl", Unwrapped,
     [](const Workload&, const std::string& input) -> Runner {
       return [input] {
         // Three bytes per group of four characters.
         auto* out = static_cast<unsigned char*>(std::malloc(input.size() / 4 * 3 + 1));
         const int length = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(input.data()), int(input.size()));
         std::free(out);
         return length < 0 ? kNilResult : size_t(length);
       };
     }},
});

}  // namespace
}  // namespace zova_bench
