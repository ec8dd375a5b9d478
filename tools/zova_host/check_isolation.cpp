// fork, a pipe of length-prefixed messages, poll with a deadline, SIGKILL on timeout, waitpid for the end.
#include "tools/zova_host/check_isolation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/zova_host/failure.h"

namespace zova_host {
namespace {

// kind (1 byte), index, integer and text length (4 bytes each), then the text.
constexpr size_t kHeaderBytes = 1 + 4 + 4 + 4;

void PutWord(std::string& out, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out += char((word >> shift) & 0xFF);
}
uint32_t GetWord(const std::string& in, size_t at) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= uint32_t(uint8_t(in[at + size_t(i)])) << (8 * i);
  return word;
}

void WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t done = write(fd, data, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) _exit(4);  // the parent is gone: nothing left to report to
    data += done;
    left -= size_t(done);
  }
}

[[noreturn]] void RunChild(int fd, const std::function<void(ChildReporter&)>& work) {
  // A crash here is expected and reported by the parent: no core file for each one.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, STDIN_FILENO);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  ChildReporter reporter(fd);
  try {
    work(reporter);
  } catch (const std::exception& exception) {
    reporter.Send(ChildMessage::Kind::kError, 0, exception.what());
  }
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

void ChildReporter::Send(ChildMessage::Kind kind, uint32_t index, const std::string& text, uint32_t integer) {
  std::string bytes;
  bytes.reserve(kHeaderBytes + text.size());
  bytes += char(kind);
  PutWord(bytes, index);
  PutWord(bytes, integer);
  PutWord(bytes, uint32_t(text.size()));
  bytes += text;
  WriteAll(fd_, bytes);
}

ChildEnd RunInChild(const std::function<void(ChildReporter&)>& work,
                    const std::function<void(const ChildMessage&)>& onMessage,
                    const std::function<std::optional<Clock::time_point>()>& deadline) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw Failure(std::string("cannot make a pipe: ") + std::strerror(errno));
  // Whatever the parent has buffered would otherwise be written a second time by a child that flushes.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    throw Failure(std::string("cannot start a process: ") + std::strerror(errno));
  }
  if (child == 0) {
    close(fds[0]);
    RunChild(fds[1], work);
  }
  close(fds[1]);

  ChildEnd end;
  std::string pending;
  char chunk[65536];
  for (;;) {
    int waitMs = -1;
    if (auto until = deadline()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*until - Clock::now()).count();
      if (left <= 0) {
        kill(child, SIGKILL);
        end.timedOut = true;
        break;
      }
      waitMs = int(std::min<long long>(left, 60'000));
    }
    pollfd poller{fds[0], POLLIN, 0};
    int ready = poll(&poller, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is looked at again above
    ssize_t got = read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child closed its end: it has ended
    pending.append(chunk, size_t(got));
    size_t used = 0;
    while (pending.size() - used >= kHeaderBytes) {
      const uint32_t length = GetWord(pending, used + 9);
      if (pending.size() - used < kHeaderBytes + length) break;
      ChildMessage message;
      message.kind = ChildMessage::Kind(uint8_t(pending[used]));
      message.index = GetWord(pending, used + 1);
      message.integer = GetWord(pending, used + 5);
      message.text = pending.substr(used + kHeaderBytes, length);
      used += kHeaderBytes + length;
      try {
        onMessage(message);
      } catch (...) {
        // The parent cannot go on (its report could not be written, say): the child goes with it.
        kill(child, SIGKILL);
        close(fds[0]);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw;
      }
    }
    pending.erase(0, used);
  }
  close(fds[0]);
  // The pipe closes when the child ends, unless plug-in code closed it early: then wait out the deadline.
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child, &status, end.timedOut ? 0 : WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) break;
    if (done == 0) {
      auto until = deadline();
      if (until && Clock::now() >= *until) {
        kill(child, SIGKILL);
        end.timedOut = true;
      } else {
        usleep(1000);
      }
    }
  }
  if (WIFSIGNALED(status) && !end.timedOut) end.signal = WTERMSIG(status);
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  return end;
}

}  // namespace zova_host
