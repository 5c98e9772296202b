/*
 * Rewrites one line in place on a stream and decides by a clock when the next is due; a caller
 * asks, shows, and finishes before other output follows.
 */
#include "lab/progress.h"

namespace orvex::lab {

Progress::Progress(std::ostream& err, bool terminal, Clock clock)
    : err_(err), terminal_(terminal), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
    if (terminal_) started_ = clock_();
}

Progress::~Progress() {
    try {
        // A stream set to throw must not let an exception leave the destructor, which would end
        // the program.
        finish();
    } catch (...) {
    }
}

bool Progress::dueNow() {
    const auto now = clock_();
    if (now - started_ < quiet) return false;
    if (answered_ && now - last_ < interval) return false;
    last_ = now;
    answered_ = true;
    return true;
}

void Progress::show(const std::string& line) {
    if (!terminal_) return;
    // Spaces over what a longer line before left on the screen.
    const std::string pad(line.size() < width_ ? width_ - line.size() : 0, ' ');
    err_ << "\r" << line << pad << std::flush;
    width_ = line.size();
    shown_ = true;
}

void Progress::finish() {
    if (!shown_) return;
    err_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
    shown_ = false;
    width_ = 0;
}

std::string groupedCount(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: 48000 has three left at i = 2,
        // giving 48,000.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

}  // namespace orvex::lab
