// The progress line of a command that runs for more than a moment (simulate, export, copy,
// backup): one line on the error stream, rewritten in place, for the researcher at a terminal.
// Nothing is written unless the stream is a terminal, so scripts and logs see only the results;
// nothing before about a second has passed, so a quick command stays quiet; and a line at most
// a few times a second. Asking whether a line is due costs a count: the clock is read only
// every `stride` asks, so the facility may sit in a loop over rows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace orvex::lab {

class Progress {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds quiet{1000};    // before the first line
    static constexpr std::chrono::milliseconds interval{250};  // between two lines

    // `terminal`: `err` is a terminal. The clock is the steady clock unless a test gives one.
    Progress(std::ostream& err, bool terminal, Clock clock = {});
    // Clears a line still shown.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The stride at which `due` reads the clock (1 reads it at every ask).
    void setStride(std::uint32_t stride) { stride_ = stride ? stride : 1; }
    // Whether a line should be shown now: never off a terminal, never within the first second,
    // never sooner than `interval` after the last line.
    bool due() {
        if (!terminal_ || ++asks_ < stride_) return false;
        asks_ = 0;
        return dueNow();
    }
    // Shows `line` in place of the one before.
    void show(const std::string& line);
    // Clears the line, so that what follows starts on a clean line; nothing when none was shown.
    void finish();

private:
    bool dueNow();

    std::ostream& err_;
    bool terminal_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_{};  // when `due` last said yes
    bool answered_ = false;                         // whether it ever did
    bool shown_ = false;
    std::size_t width_ = 0;
    std::uint32_t stride_ = 1;
    std::uint32_t asks_ = 0;
};

// 48000 as "48,000": counts a reader takes in at a glance.
std::string groupedCount(long long n);

}  // namespace orvex::lab
