// The one kind of error zova-host reports to its user: a clear message, exit status 2, never a crash.
#pragma once

#include <stdexcept>
#include <string>

namespace zova_host {

// Exit statuses: 0 done, 1 a nil result (call) or a failed check, 2 an error in how the tool was used or in
// loading the plug-in.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNilOrFailed = 1;
inline constexpr int kExitError = 2;

// Thrown wherever the tool cannot go on; main prints "zova-host: <message>" and exits with kExitError.
// The message may run over several lines (a declaration, a list of names) after its first.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zova_host
