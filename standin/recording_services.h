// A recording service for every key of the binding list: logs the raw words it was called with, returns a set result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "standin/host.h"

namespace standin {

// The service for row `row` of the binding list (nil for a row without a key). It takes exactly the stack words
// that the row's arguments fill (a double as two integer words, so that no bit of it is changed on the way), records
// them with Host::RecordCall under the row's key, and returns the row's result: the word set for it, or for a
// double row the double of the bit pattern set for it. Both start at 0.
void* RecordingService(size_t row);
void SetRecordedWord(size_t row, uint32_t word);
void SetRecordedDouble(size_t row, uint64_t bits);
void ResetRecordedResults();

// Answers the row's key with its recording service.
void AnswerWithRecorder(Host& host, size_t row);

// The row of the binding list with this key; SIZE_MAX when none has it.
size_t RowWithKey(const char* key);

}  // namespace standin
