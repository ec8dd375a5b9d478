// OpenSSL's Base64 codecs as contenders, each writing into a warm buffer it is given. The block codecs know
// no line breaks, so they contend on unwrapped text only; the streaming decoder passes over line breaks.
#include <openssl/evp.h>

#include <memory>

#include "bench/contenders.h"
#include "bench/placed_buffer.h"

namespace zova_bench {
namespace {

const bool registered = AddContenders({
    {Operation::kEncodeBase64, "openssl", "EVP_EncodeBlock", Unwrapped, /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       // Four characters per started group of three, and the zero EVP_EncodeBlock writes after them.
       SharedBuffer out = OutputBuffer((input.largestLength + 2) / 3 * 4 + 1);
       return [out, &input](size_t v) {
         return size_t(EVP_EncodeBlock(out->data(), input.bytes(v), int(input.lengths[v])));
       };
     }},
    // The block decoder counts the bytes that pad characters stand for, so its length is not zova's.
    {Operation::kDecodeBase64, "openssl", "EVP_DecodeBlock", Unwrapped, /*sameResult=*/false,
     [](const Workload&, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(input.largestLength / 4 * 3 + 1);  // three bytes per four characters
       return [out, &input](size_t v) {
         const int length = EVP_DecodeBlock(out->data(), input.bytes(v), int(input.lengths[v]));
         return length < 0 ? kNilResult : size_t(length);
       };
     }},
    {Operation::kDecodeBase64, "openssl-stream", "EVP_DecodeUpdate and EVP_DecodeFinal", AnyWorkload,
     /*sameResult=*/true,
     [](const Workload&, const PreparedInput& input) -> Runner {
       SharedBuffer out = OutputBuffer(input.largestLength / 4 * 3 + 3);
       std::shared_ptr<EVP_ENCODE_CTX> context(EVP_ENCODE_CTX_new(), &EVP_ENCODE_CTX_free);
       return [out, context, &input](size_t v) {
         int length = 0, last = 0;
         EVP_DecodeInit(context.get());
         if (EVP_DecodeUpdate(context.get(), out->data(), &length, input.bytes(v), int(input.lengths[v])) < 0) {
           return kNilResult;
         }
         if (EVP_DecodeFinal(context.get(), out->data() + length, &last) < 0) return kNilResult;
         return size_t(length + last);
       };
     }},
});

}  // namespace
}  // namespace zova_bench
