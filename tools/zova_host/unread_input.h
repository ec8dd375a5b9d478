// Standard input that holds data a call would not read: found before the call, so that no result ignores it.
#pragma once

#include <string>

namespace zova_host {

// Throws Failure when standard input is a file with bytes left after its offset, or a pipe or socket that
// holds data or receives some within a short grace time; a terminal, /dev/null, an empty or closed pipe and
// a file read to its end pass. For a call none of whose arguments reads standard input.
void RefuseUnreadStandardInput(const std::string& exampleCall);

}  // namespace zova_host
