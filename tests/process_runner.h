// Runs a program as a user would from a shell: arguments, standard input, environment; collects everything.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zova_test {

struct Ran {
  std::string out;     // standard output, byte for byte
  std::string err;     // standard error
  int exitStatus = -1; // the exit status, or -1 when a signal ended the program
  int signal = 0;      // the signal that ended it, 0 for none
};

struct RunOptions {
  std::string input;                                        // fed to standard input, which then ends
  std::map<std::string, std::optional<std::string>> environment;  // set, or unset with nullopt
  std::string directory;                                    // working directory; empty for the current one
  std::string inputFile = {};     // standard input opened on this file instead of being fed `input`
  std::string outputFile = {};    // standard output opened on this file (/dev/full, say) instead of collected
  size_t addressSpaceLimit = 0;   // the program's RLIMIT_AS in bytes, so that memory runs out early; 0: none
};

// Runs `program` with `arguments` and waits for it. Never gives a shell a look at the arguments.
Ran RunProgram(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options = {});

// The built zova-host, with ZOVA_PLUGIN unset unless the options set it, so a user's setting cannot leak in.
Ran RunZovaHost(const std::vector<std::string>& arguments, RunOptions options = {});

// A scratch directory removed with everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }
  // Writes `bytes` to `name` inside it and returns the file's path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

}  // namespace zova_test
