// A String argument's bytes from a file or from standard input, read straight into a new host string.
#pragma once

#include <string>

#include "standin/host.h"

namespace zova_host {

// The bytes of the file at `path`, whole and unchanged, as a new string of `host`. A regular file is read at
// its size into the one string, so a file takes its own size in memory once; anything else (a pipe, a
// terminal, a file of /proc) is copied up to its end into a file in memory first, which takes no address
// space, and then read the same way. Throws Failure with the reason when it cannot be
// read: the system's, or the file's size and the limit it passes (what a host string or this host can hold).
standin::HostString* ReadFileString(const std::string& path, standin::Host& host);

// The same for everything on standard input up to its end. When it is a terminal, first says so on
// standard error, so that a waiting zova-host is not mistaken for a hanging one.
standin::HostString* ReadStandardInputString(standin::Host& host);

}  // namespace zova_host
