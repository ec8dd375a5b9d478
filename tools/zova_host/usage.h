// The text of --help and --version.
#pragma once

#include <string>

namespace zova_host {

std::string HelpText();
std::string VersionText();

}  // namespace zova_host
