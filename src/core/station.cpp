/*
 * Asks the system for its host name, keeping the buffer's last byte zero as terminator.
 */
#include "core/station.h"

#include <unistd.h>

#include <climits>

namespace orvex {

std::string systemHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
    return name;
}

}  // namespace orvex
