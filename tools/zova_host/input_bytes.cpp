// File and standard-input reading with plain system calls, so that every failure has its errno reason.
#include "tools/zova_host/input_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tools/zova_host/failure.h"
#include "tools/zova_host/quoted_text.h"

namespace zova_host {
namespace {

using standin::Host;
using standin::HostString;

// A host string's length is a signed 32-bit count.
constexpr uint64_t kLongestString = INT32_MAX;
// The first block a stream is read into; it doubles as it fills.
constexpr size_t kFirstStreamBlock = 64 * 1024;

[[noreturn]] void Fail(const std::string& shownName, const std::string& reason) {
  throw Failure("cannot read " + shownName + ": " + reason);
}

std::string TooLong(uint64_t size) {
  return "it holds " + std::to_string(size) + " bytes, and a host string holds at most " +
         std::to_string(kLongestString);
}

// `size` bytes from `start` on, read where they belong in a new string of that length. Holes of a sparse
// file read as zeros, as the string's fresh pages already do, so only the data between them is read: a
// hole costs neither time nor memory.
HostString* ReadAtSize(int fd, off_t start, uint64_t size, const std::string& name, Host& host) {
  if (size > kLongestString) Fail(name, TooLong(size));
  HostString* string = host.NewBlankString(int32_t(size));
  if (string == nullptr) Fail(name, "this 32-bit host could not hold its " + std::to_string(size) + " bytes in memory");
  unsigned char* text = string->buffer + 1;
  const off_t end = start + off_t(size);
  off_t fileEnd = end;  // where the file turned out to end, when it shrank since it was sized
  for (off_t at = start; at < end && fileEnd == end;) {
    off_t data = lseek(fd, at, SEEK_DATA);
    off_t hole = end;
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole from here to the end
      data = at;                  // a file system that does not tell its holes: all of it is data
    } else if (off_t found = lseek(fd, data, SEEK_HOLE); found >= 0) {
      hole = std::min(found, end);
    }
    while (data < hole) {
      const ssize_t got = pread(fd, text + (data - start), size_t(hole - data), data);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(name, std::strerror(errno));
      if (got == 0) {
        fileEnd = data;
        break;
      }
      data += got;
    }
    at = hole;
  }
  struct stat now {};
  if (fstat(fd, &now) == 0 && now.st_size < fileEnd) fileEnd = std::max(now.st_size, start);
  Host::ShortenString(string, int32_t(fileEnd - start));
  // Leaves the file offset after what was read, as reading it through would (standard input may be shared).
  lseek(fd, fileEnd, SEEK_SET);
  return string;
}

// A pipe or the like, of no known size: read into one block that grows (realloc moves a large block's pages
// rather than copying them), then copied into the string.
HostString* ReadToEnd(int fd, const std::string& name, Host& host) {
  std::unique_ptr<char, decltype(&std::free)> block(nullptr, &std::free);
  size_t capacity = 0, used = 0;
  for (;;) {
    if (used == capacity) {
      const size_t larger =
          capacity == 0 ? kFirstStreamBlock : size_t(std::min<uint64_t>(uint64_t{capacity} * 2, kLongestString + 1));
      void* grown = std::realloc(block.get(), larger);
      if (grown == nullptr) {
        Fail(name, "this 32-bit host could not hold more than " + std::to_string(used) + " bytes of it in memory");
      }
      block.release();
      block.reset(static_cast<char*>(grown));
      capacity = larger;
    }
    const ssize_t got = read(fd, block.get() + used, capacity - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(name, std::strerror(errno));
    }
    used += size_t(got);
    if (used > kLongestString) {
      Fail(name, "it holds more than " + std::to_string(kLongestString) + " bytes, the most a host string holds");
    }
  }
  HostString* string = host.NewString(std::string_view(block.get(), used));
  if (string == nullptr) Fail(name, "this 32-bit host could not hold its " + std::to_string(used) + " bytes in memory");
  return string;
}

HostString* ReadString(int fd, const std::string& name, Host& host) {
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    // Standard input may have been read from before: what is left is from its offset on.
    off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0) start = 0;
    if (status.st_size > start) return ReadAtSize(fd, start, uint64_t(status.st_size - start), name, host);
  }
  // Of no size it can be read at: a pipe, a terminal, or a regular file that gives its size as 0 (/proc).
  return ReadToEnd(fd, name, host);
}

}  // namespace

HostString* ReadFileString(const std::string& path, Host& host) {
  if (path.empty()) throw Failure("\"@\" needs a file name after it (or \"@-\" for standard input)");
  const std::string name = ShowText(path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(name, std::strerror(errno));
  try {
    HostString* string = ReadString(fd, name, host);
    close(fd);
    return string;
  } catch (...) {
    close(fd);
    throw;
  }
}

HostString* ReadStandardInputString(Host& host) {
  if (isatty(STDIN_FILENO)) std::fputs("zova-host: reading standard input up to its end (Ctrl-D)\n", stderr);
  return ReadString(STDIN_FILENO, "standard input", host);
}

}  // namespace zova_host
