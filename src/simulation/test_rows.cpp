/*
 * Adds a test's length to a time on the 12-hour dial, decides when a due time is met and joins the
 * test names into one text.
 */
#include "simulation/test_rows.h"

namespace orvex {

TestDue dueAfter(std::int16_t hour, std::int16_t minute, int length) {
    TestDue due{hour, 0, false};
    int minutes = minute + length;
    // Each full hour moves the dial on: 12:50 plus 15 makes 65 minutes, so hour 13 becomes 1 with
    // wrapped set, and 5 minutes remain.
    while (minutes >= 60) {
        if (++due.hour > 12) {
            due.hour = 1;
            due.wrapped = true;
        }
        minutes -= 60;
    }
    due.minute = static_cast<std::int16_t>(minutes);
    return due;
}

bool isDue(const TestDue& due, std::int16_t hour, std::int16_t minute) {
    // Without the flag, a result due at 1:05 would already be met at 12:51, as 5 <= 51 and 1 <=
    // 12.
    return !due.wrapped && due.minute <= minute && due.hour <= hour;
}

std::string testNamesText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + "\r\n";
    return text;
}

}  // namespace orvex
