// The test rows' calculations over plain values: when a result is due on the 12-hour dial, and
// the names of the tests as the feedback lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex {

struct TestDue {
    std::int16_t hour = 0;    // 1..12
    std::int16_t minute = 0;  // 0..59
    bool wrapped = false;     // due beyond the dial's next change from 12 to 1
};

// The dial time `length` minutes after hour:minute.
TestDue dueAfter(std::int16_t hour, std::int16_t minute, int length);

// Whether a result due at `due` comes on the tick that shows hour:minute, once the dial has
// passed the change from 12 to 1 that a wrapped due time waits for.
bool isDue(const TestDue& due, std::int16_t hour, std::int16_t minute);

// Each name followed by a line break.
std::string testNamesText(const std::vector<std::string>& names);

}  // namespace orvex
