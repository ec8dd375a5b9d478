// Looks at standard input without reading it: a file's offset against its size, a pipe's queued bytes.
#include "tools/zova_host/unread_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tools/zova_host/failure.h"

namespace zova_host {
namespace {

// A writer started beside zova-host in the same pipeline has written its first bytes long before this; a
// pipe that stays open and empty for so long (a job runner's idle standard input) carries nothing for us.
constexpr int kPipeGraceMilliseconds = 100;

bool FileHasBytesLeft(const struct stat& status) {
  const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
  return offset >= 0 && status.st_size > offset;
}

bool StreamHoldsData() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) == 0) {
    // Open and empty so far: give a writer that is still starting a moment.
    if (poll(&input, 1, kPipeGraceMilliseconds) <= 0) return false;
  }
  int queued = 0;
  // At the end of a closed pipe POLLHUP stands alone, or POLLIN comes with nothing queued.
  return (input.revents & POLLIN) != 0 && ioctl(STDIN_FILENO, FIONREAD, &queued) == 0 && queued > 0;
}

}  // namespace

void RefuseUnreadStandardInput(const std::string& exampleCall) {
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0) return;
  const bool unread = S_ISREG(status.st_mode)                                  ? FileHasBytesLeft(status)
                      : S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? StreamHoldsData()
                                                                               : false;
  if (!unread) return;
  throw Failure("standard input holds data, but no argument of this call reads it.\n"
                "Pass it as @- where it belongs: zova-host call " + exampleCall + "\n"
                "or give </dev/null to call without it.");
}

}  // namespace zova_host
