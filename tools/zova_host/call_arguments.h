// Maps call's command-line arguments onto the parameters of a registered declaration.
#pragma once

#include <string>
#include <vector>

#include "standin/host.h"

namespace zova_host {

struct MappedArguments {
  std::vector<standin::Argument> arguments;  // for the first parameters; the host gives the rest their defaults
  std::vector<std::string> descriptions;     // one per parameter: "data As String = 12 bytes from photo.jpg"
  std::vector<std::string> notes;            // for standard error: a file name taken as text, say
  bool readsStandardInput = false;           // an argument was standard input, given as @- or left out
};

// zova-host's own options and words that look like some tool's ("-w", "--wrap=76"), which after call's NAME
// are arguments like any other.
bool LooksLikeOption(const std::string& text);

// Reads files and standard input as the arguments ask, makes the host strings and TextEncoding objects, and
// throws Failure, showing the declaration, when an argument does not fit its parameter or one is missing.
MappedArguments MapArguments(const standin::Registration& function, const std::vector<std::string>& texts,
                             standin::Host& host);

}  // namespace zova_host
