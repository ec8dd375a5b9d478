// Everything zova-host prints on standard output goes through here, so that no failed write goes unnoticed.
#pragma once

#include <string_view>

namespace zova_host {

// Writes all of `bytes` to standard output at once, unbuffered; throws Failure "cannot write WHAT: reason"
// when the system refuses (a full disk, /dev/full, a closed terminal). A reader that has gone away ends
// zova-host with SIGPIPE, as it does every other program in a pipeline.
void WriteOut(std::string_view bytes, std::string_view what = "to standard output");

}  // namespace zova_host
