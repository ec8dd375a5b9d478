// The workloads of each operation. Base64 carries random bytes in its line forms; the text codecs take the
// shapes that tell their paths apart: mail in its line forms for quoted-printable, escape-sparse and
// escape-dense text for URL components.
#include "bench/workloads.h"

#include <initializer_list>
#include <string>

namespace zova_bench {
namespace {

// A first line two characters short of a whole one, so that every later line break falls inside a group.
constexpr int kWidth = 76;
constexpr LineForm kShiftedLines{kWidth, /*crlf=*/true, /*firstWidth=*/kWidth - 2};

// An encoder's row and its decoder's row for each shape, the decoder reading what the encoder writes.
void AddTextRows(std::vector<Workload>& rows, Operation encoder, Operation decoder, std::initializer_list<Shape> shapes) {
  for (Shape shape : shapes) rows.push_back({encoder, ShapeLabel(shape), ShapeDescription(shape), shape});
  for (Shape shape : shapes) {
    rows.push_back({decoder, ShapeLabel(shape), std::string("encoded ") + ShapeDescription(shape), shape});
  }
}

}  // namespace

std::vector<Workload> Workloads() {
  using O = Operation;
  using S = Shape;
  std::vector<Workload> rows = {
      {O::kEncodeBase64, "binary", "random bytes, no line breaks", S::kRandomBytes},
      {O::kEncodeBase64, "binary-wrap76", "random bytes, 76-column lines", S::kRandomBytes, {76}},
      {O::kEncodeBase64, "binary-wrap72", "random bytes, 72-column lines", S::kRandomBytes, {72}},
      {O::kEncodeBase64, "binary-wrap64", "random bytes, 64-column lines", S::kRandomBytes, {64}},
      {O::kDecodeBase64, "binary-wrap76", "76-column CR LF text", S::kRandomBytes, {76}},
      {O::kDecodeBase64, "binary", "text without line breaks", S::kRandomBytes},
      {O::kDecodeBase64, "binary-wrap76-lf", "76-column LF text", S::kRandomBytes, {76, /*crlf=*/false}},
      {O::kDecodeBase64, "binary-wrap64-lf", "64-column LF text (a PEM body)", S::kRandomBytes, {64, /*crlf=*/false}},
      {O::kDecodeBase64, "binary-wrap72", "72-column CR LF text", S::kRandomBytes, {72}},
      {O::kDecodeBase64, "binary-wrap76-shifted", "76-column CR LF text, breaks inside groups", S::kRandomBytes,
       kShiftedLines},
  };
  AddTextRows(rows, O::kEncodeQuotedPrintable, O::kDecodeQuotedPrintable,
              {S::kMailText, S::kMailUtf8, S::kRandomBytes, S::kShortLineMail, S::kLongParagraphMail, S::kUtf8Heavy});
  AddTextRows(rows, O::kEncodeURLComponent, O::kDecodeURLComponent,
              {S::kMailText, S::kMailUtf8, S::kRandomBytes, S::kProse, S::kIdentifiers, S::kUtf8Heavy, S::kCjk});
  return rows;
}

}  // namespace zova_bench
