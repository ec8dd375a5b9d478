// fork and execve with three pipes, fed and drained together with poll so that no pipe can fill and stall.
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// Starts a program in a child process with a merged environment, feeds its standard input while
// collecting its two output streams, and reports how it ended. The pointer arrays for execve are
// built before the fork, so the child only redirects descriptors, applies limits and directory,
// and execs. The parent then polls until both outputs reach their end, and only after that waits
// for the child. RunZovaHost is a thin layer over this, and ScratchDirectory supplies files to
// name in the arguments or options.
extern char** environ;

namespace zova_test {

Ran RunProgram(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // Splits at the first "=", so "A=b=c" gives the name A and the value "b=c"; an entry without
    // "=" is dropped.
    size_t equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) {
      environment[name] = *value;
    } else {
      environment.erase(name);
    }
  }
  std::vector<std::string> envText;
  for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
  // These pointers reach into the strings of envText and argText, which must not grow or change
  // once they are taken.
  std::vector<char*> envp, argv;
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText = {program};
  argText.insert(argText.end(), arguments.begin(), arguments.end());
  for (std::string& text : argText) argv.push_back(text.data());
  argv.push_back(nullptr);

  int in[2], out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the new program; the copies dup2 makes on 0, 1 and 2
  // lack the flag and survive.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    const int input = options.inputFile.empty() ? in[0] : open(options.inputFile.c_str(), O_RDONLY);
    const int output = options.outputFile.empty() ? out[1] : open(options.outputFile.c_str(), O_WRONLY);
    if (input < 0 || output < 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // Set after the fork, so the limit binds the child alone and carries over execve.
    if (options.addressSpaceLimit != 0) {
      const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end of its own, reading the output pipes would never meet their
  // end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A program that exits without reading all its input must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  Ran ran;
  size_t written = 0;
  int inFd = in[1];
  if (options.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  char chunk[65536];
  while (outOpen || errOpen) {
    pollfd fds[3];
    int count = 0;
    if (outOpen) fds[count++] = {out[0], POLLIN, 0};
    if (errOpen) fds[count++] = {err[0], POLLIN, 0};
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (poll(fds, nfds_t(count), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < count; ++i) {
      // Hang-ups and errors count too: the read or write below then reports the end or failure,
      // and the descriptor is closed.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t done = write(inFd, options.input.data() + written, options.input.size() - written);
        // A write may take only part: if 4096 of 10000 bytes go, the next one starts at byte 4096.
        if (done > 0) written += size_t(done);
        if (done < 0 || written == options.input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got <= 0) {
        close(fds[i].fd);
        (fds[i].fd == out[0] ? outOpen : errOpen) = false;
        continue;
      }
      (fds[i].fd == out[0] ? ran.out : ran.err).append(chunk, size_t(got));
    }
  }
  // Both outputs can end before the program has taken all its input.
  if (inFd >= 0) close(inFd);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) ran.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
  return ran;
}

Ran RunZovaHost(const std::vector<std::string>& arguments, RunOptions options) {
  // try_emplace leaves an entry the caller made, whether a value or nullopt, as it is.
  options.environment.try_emplace("ZOVA_PLUGIN", std::nullopt);
  return RunProgram(ZOVA_HOST_PATH, arguments, options);
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zova-host-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // With an error code remove_all reports failure without throwing a filesystem error out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::string file = path_ + "/" + name;
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // path is returned.
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return file;
}

}  // namespace zova_test
