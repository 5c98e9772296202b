/*
 * Derives both results by arithmetic from the ticks and one shared start second, so they agree.
 */
#include "ui/scripted_calendar.h"

namespace orvex::ui {

namespace {
constexpr long long startSecondOfDay = 9 * 3600;
}

DateTime scriptedDateTime(std::uint32_t ticks) {
    const long long seconds = startSecondOfDay + ticks / 1000;
    // 54,000,000 ticks make second 86400: 2 January, 00:00:00.
    return {2026,
            1,
            1 + static_cast<int>(seconds / 86400 % 28),
            static_cast<int>(seconds / 3600 % 24),
            static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60)};
}

std::chrono::system_clock::time_point scriptedUtc(std::uint32_t ticks) {
    using namespace std::chrono;
    // Converts implicitly only because the clock's own unit is no coarser than milliseconds.
    return sys_days{year{2026} / January / 1} + seconds{startSecondOfDay} + milliseconds{ticks};
}

}  // namespace orvex::ui
