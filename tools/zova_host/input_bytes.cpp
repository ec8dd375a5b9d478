// File and standard-input reading with plain system calls, so that every failure has its errno reason.
#include "tools/zova_host/input_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tools/zova_host/failure.h"

namespace zova_host {
namespace {

// A host string's length is a signed 32-bit count.
constexpr size_t kLongestString = INT32_MAX;

std::string ReadAll(int fd, const std::string& what) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Failure("cannot read " + what + ": " + std::strerror(errno));
    }
    if (bytes.size() + size_t(got) > kLongestString) {
      throw Failure("cannot read " + what + ": longer than a host string can be (2147483647 bytes)");
    }
    bytes.append(chunk, size_t(got));
  }
  return bytes;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  if (path.empty()) throw Failure("\"@\" needs a file name after it (or \"@-\" for standard input)");
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure("cannot read " + path + ": " + std::strerror(errno));
  try {
    std::string bytes = ReadAll(fd, path);
    close(fd);
    return bytes;
  } catch (...) {
    close(fd);
    throw;
  }
}

std::string ReadStandardInput() {
  if (isatty(STDIN_FILENO)) std::fputs("zova-host: reading standard input up to its end (Ctrl-D)\n", stderr);
  return ReadAll(STDIN_FILENO, "standard input");
}

}  // namespace zova_host
