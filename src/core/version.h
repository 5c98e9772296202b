// The program's one version, set once in CMakeLists.txt and stamped into the build: both programs
// print it for --version, every trial records it and the package takes it.
#pragma once

#include <string_view>

namespace orvex {

// The release, e.g. "1.1.0".
std::string_view programVersion();

}  // namespace orvex
