// Recording services generated from the binding list: one per row, with the row's own arity and result kind.
#include "standin/recording_services.h"

#include <bit>
#include <cstring>

#include "standin/binding_rows.h"

namespace standin {
namespace {

// Instantiates one function per row of the binding list, each with as many uint32_t parameters as
// the row's arguments take stack words, and keeps the results to return in two arrays indexed by
// row. A service reads its result at the call, so a result may be set before or after the service
// is handed to a host. The results belong to the process, not to a host, and stay until they are
// set again or reset.
std::array<uint32_t, rows::kCount> gWords{};
std::array<uint64_t, rows::kCount> gDoubleBits{};

void Record(size_t row, std::vector<uint32_t> words, uint32_t result) {
  const char* key = zova::BindingRows()[row].key;
  if (Host* host = Host::Current(); host != nullptr && key != nullptr) host->RecordCall({key, std::move(words), result});
}

template <size_t> using Word = uint32_t;

// Row `Row`'s service: one uint32_t parameter per stack word its arguments take.
template <size_t Row, typename Words> struct Recorder;
template <size_t Row, size_t... W> struct Recorder<Row, std::index_sequence<W...>> {
  static uint32_t ReturnWord(Word<W>... words) {
    Record(Row, {words...}, gWords[Row]);
    return gWords[Row];
  }
  static double ReturnDouble(Word<W>... words) {
    // The record's result is a single 32-bit word, so a double row logs 0 there whatever it
    // returns.
    Record(Row, {words...}, 0);
    return std::bit_cast<double>(gDoubleBits[Row]);
  }
};

template <size_t Row> void* ServiceOf() {
  using Shape = rows::Shape<rows::Function<Row>>;
  using R = Recorder<Row, std::make_index_sequence<Shape::words>>;
  if (zova::BindingRows()[Row].key == nullptr) return nullptr;
  if constexpr (Shape::result == rows::Kind::kDouble) {
    return reinterpret_cast<void*>(&R::ReturnDouble);
  } else {
    return reinterpret_cast<void*>(&R::ReturnWord);
  }
}

template <size_t... Row> std::array<void* (*)(), rows::kCount> MakeServices(std::index_sequence<Row...>) {
  // The table holds the ServiceOf functions, not what they return, so the binding rows are first
  // read when a service is asked for and not during static initialization.
  return {&ServiceOf<Row>...};
}
const std::array<void* (*)(), rows::kCount> kServices = MakeServices(std::make_index_sequence<rows::kCount>{});

}  // namespace

void* RecordingService(size_t row) { return row < rows::kCount ? kServices[row]() : nullptr; }
// `at` throws for a row out of range, including the SIZE_MAX that RowWithKey gives for an unknown
// key; RecordingService returns null instead.
void SetRecordedWord(size_t row, uint32_t word) { gWords.at(row) = word; }
void SetRecordedDouble(size_t row, uint64_t bits) { gDoubleBits.at(row) = bits; }
void ResetRecordedResults() {
  gWords.fill(0);
  gDoubleBits.fill(0);
}

void AnswerWithRecorder(Host& host, size_t row) {
  const char* key = zova::BindingRows().at(row).key;
  if (key != nullptr) host.Answer(key, RecordingService(row));
}

size_t RowWithKey(const char* key) {
  const auto& table = zova::BindingRows();
  for (size_t row = 0; row < table.size(); ++row) {
    if (table[row].key != nullptr && std::strcmp(table[row].key, key) == 0) return row;
  }
  return SIZE_MAX;
}

}  // namespace standin
