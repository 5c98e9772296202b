// The name of the computer the program runs on, as the system gives it.
#pragma once

#include <string>

namespace orvex {

// The host name; "unknown" when the system gives none.
std::string systemHostName();

}  // namespace orvex
