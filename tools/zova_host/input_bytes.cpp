// File and standard-input reading with plain system calls, so that every failure has its errno reason.
#include "tools/zova_host/input_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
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
// How much of a stream is read at a time on its way into the file in memory.
constexpr size_t kStreamBlock = size_t{1} << 20;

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

// A pipe or the like, of no known size: copied first into a file held in memory, outside this process's
// address space, then read at its size like any file. So a pipe reaches the same limit as a file: the one
// string of its length, not a block that grows beside it (doubling a 1 GiB block would not fit).
HostString* ReadToEnd(int fd, const std::string& name, Host& host) {
  const int spool = memfd_create("zova-host standard input", MFD_CLOEXEC);
  if (spool < 0) Fail(name, std::string("cannot make a file in memory for it: ") + std::strerror(errno));
  try {
    std::unique_ptr<char[]> block(new char[kStreamBlock]);
    uint64_t total = 0;
    for (;;) {
      const ssize_t got = read(fd, block.get(), kStreamBlock);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(name, std::strerror(errno));
      }
      total += uint64_t(got);
      if (total > kLongestString) Fail(name, "it holds more than " + std::to_string(kLongestString) + " bytes, the most a host string holds");
      for (ssize_t written = 0; written < got;) {
        const ssize_t put = write(spool, block.get() + written, size_t(got - written));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) Fail(name, "this machine has no memory left to hold more than " + std::to_string(total - uint64_t(got - written)) + " bytes of it");
        written += put;
      }
    }
    HostString* string = ReadAtSize(spool, 0, total, name, host);
    close(spool);
    return string;
  } catch (...) {
    close(spool);
    throw;
  }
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
