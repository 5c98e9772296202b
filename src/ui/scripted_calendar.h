// The calendar of a run whose only clock is its own tick counter (a simulated participant, a
// replayed or a watched session): it begins on 1 January 2026 at 09:00 and moves with the
// ticks alone, so that the same ticks always give the same date and time, and a seeded run
// writes the same rows.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/convert.h"

namespace orvex::ui {

// The date and time of day, to the second, `ticks` milliseconds after the start. The days run
// 1 to 28 of January and then begin again.
DateTime scriptedDateTime(std::uint32_t ticks);

// The moment in UTC, to the millisecond: the same as the date and time of day for the first
// 28 days, and running on past them.
std::chrono::system_clock::time_point scriptedUtc(std::uint32_t ticks);

}  // namespace orvex::ui
