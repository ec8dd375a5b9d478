// Reading an argument's bytes from a file or from standard input, whole and unchanged.
#pragma once

#include <string>

namespace zova_host {

// The bytes of the file at `path`; throws Failure with the system's reason when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Everything on standard input up to its end. When it is a terminal, first says so on standard error, so
// that a waiting zova-host is not mistaken for a hanging one.
std::string ReadStandardInput();

}  // namespace zova_host
