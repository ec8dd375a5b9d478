// Straightforward encoders written the way a host engineer would write them in an afternoon: no tables, one
// growing std::string. They make the decoders' inputs and tell the length of each exact result.
#pragma once

#include <string>
#include <string_view>

namespace zova_bench {

// RFC 4648 Base64; CR LF after every `lineWrap` characters when it is positive (a multiple of 4).
std::string NaiveEncodeBase64(std::string_view bytes, int lineWrap);

// MIME quoted-printable: printable ASCII copied, "=XX" otherwise, CR LF kept, soft breaks keep lines <= 76.
std::string NaiveEncodeQuotedPrintable(std::string_view bytes);

// Percent-encoding of everything but A-Z a-z 0-9 - _ . with uppercase hex digits.
std::string NaiveEncodeURLComponent(std::string_view bytes);

}  // namespace zova_bench
