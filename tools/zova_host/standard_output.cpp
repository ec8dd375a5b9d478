// One write loop for standard output, straight from the caller's bytes: no buffer to flush or to lose.
#include "tools/zova_host/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/zova_host/failure.h"

namespace zova_host {

void WriteOut(std::string_view bytes, std::string_view what) {
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t done = write(STDOUT_FILENO, next, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A write that takes nothing and reports nothing would loop for ever: say so instead.
      const char* reason = done < 0 ? std::strerror(errno) : "nothing was written";
      throw Failure("cannot write " + std::string(what) + ": " + reason);
    }
    next += done;
    left -= size_t(done);
  }
}

}  // namespace zova_host
