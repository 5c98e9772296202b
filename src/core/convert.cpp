/*
 * Turns text into numbers and back, measures and checks UTF-8 text, and writes and reads moments
 * in UTC. The functions share no state and work on their arguments alone. Input that cannot be
 * read gets a fixed answer instead of an exception: 0 for a number, no value for a moment. The
 * smaller formatters build on padded and fixed, so a change to either shows in dates, times and
 * probabilities too. utcText and parseUtcText share one fixed layout and must be changed together.
 */
#include "core/convert.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvex {

// Finds the end of the number itself and passes only that piece to strtod, which alone would also
// accept "inf", "nan" and hexadecimal. So "0x1F" reads 0, as the scan stops at the x.
double leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point: ".5" and "5." are numbers, a lone "-" or "." is
    // not.
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    // An exponent counts only when digits follow it ("2e" reads 2).
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // j looks ahead while i stays at the end of the mantissa, so "2e+" leaves the exponent
        // out.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    std::string number(text.substr(start, i - start));
    double value = std::strtod(number.c_str(), nullptr);
    // An overflowing text such as "1e999" becomes infinite and reads 0.
    return std::isfinite(value) ? value : 0.0;
}

// nearbyint follows the current rounding mode, so this holds only while nobody changes it. The
// value must be finite and fit 64 bits, as the cast is undefined otherwise.
std::int64_t roundHalfEven(double value) {
    return static_cast<std::int64_t>(
        std::nearbyint(value));  // default mode: to nearest, ties to even
}

std::int64_t roundHalfAway(double value) { return static_cast<std::int64_t>(std::round(value)); }

// The sign is not counted among the digits: padded(-7, 2) is "-07".
std::string padded(std::int64_t value, int digits) {
    std::string body = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(body.size()) < digits) body.insert(0, digits - body.size(), '0');
    return value < 0 ? "-" + body : body;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // fixed(-0.001, 2) first gives "-0.00", which reads back as zero and loses its sign; "-0.35"
    // also starts with "-0" but is not zero and keeps it.
    if (text.rfind("-0", 0) == 0 && std::stod(text) == 0.0) text.erase(0, 1);  // no "-0.00"
    return text;
}

// Dividing by 100.0 and not 100 avoids whole-number division, which would turn 35 into 0.
std::string percentAsProbability(int percent) { return fixed(percent / 100.0, 2); }

// Fifteen digits hide binary rounding: 0.1 + 0.2 is written "0.3". From 1e15 upwards the text
// takes exponent form.
std::string plainNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// Only spaces and tabs count as blanks; line ends stay.
std::string trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // The cast is needed because tolower is undefined for negative values, which bytes above 0x7F
    // are where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Stricter than leadingNumber: the whole text must be used up, and an exponent is refused, so
// "2e3" is false here.
bool isNumericText(std::string_view text) {
    std::string body = trimmed(text);
    std::size_t i = 0;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    }
    return digits > 0 && i == body.size();
}

std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character; counting the others counts characters.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::string utf8Prefix(std::string_view text, std::size_t characters) {
    std::size_t i = 0, seen = 0;
    for (; i < text.size(); ++i) {
        // Stops at the first byte of the character after the last one wanted, so no character is
        // split. For "Émile" and 2, it stops at the i, offset 3, and returns "Ém". seen rises only
        // on leading bytes, because the mask test comes first.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == characters) break;
    }
    return std::string(text.substr(0, i));
}

std::size_t invalidUtf8At(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong below U+10000
            if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
        } else {
            // A continuation byte without a lead, or one of C0, C1 and F5 to FF, which begin no
            // character.
            return i;
        }
        // A character cut off by the end of the text; this must come before the following bytes
        // are read.
        if (i + length > text.size()) return i;
        if (byte(i + 1) < low || byte(i + 1) > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80) return i;
        i += length;
    }
    return std::string_view::npos;
}

std::string dateText(const DateTime& at) {
    return padded(at.year, 4) + "-" + padded(at.month, 2) + "-" + padded(at.day, 2);
}

std::string timeOfDayText(const DateTime& at) {
    return padded(at.hour, 2) + ":" + padded(at.minute, 2) + ":" + padded(at.second, 2);
}

std::optional<std::chrono::system_clock::time_point> parseUtcText(std::string_view text) {
    using namespace std::chrono;
    // "YYYY-MM-DDThh:mm:ss.sssZ"
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    // Equal lengths let the loop below index both texts.
    if (text.size() != shape.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i])
            return std::nullopt;
    // Needs no check of its own, since the loop above has shown that these places hold digits.
    auto number = [&](std::size_t at, std::size_t digits) {
        int n = 0;
        for (std::size_t i = at; i < at + digits; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    const year_month_day date{year{number(0, 4)}, month{unsigned(number(5, 2))},
                              day{unsigned(number(8, 2))}};
    const int h = number(11, 2), m = number(14, 2), s = number(17, 2);
    // ok() refuses days such as 30 February; a leap second, written as 60, is refused too.
    if (!date.ok() || h > 23 || m > 59 || s > 59) return std::nullopt;
    return sys_days{date} + hours{h} + minutes{m} + seconds{s} + milliseconds{number(20, 3)};
}

std::string utcText(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // floor and not truncation, so that moments before 1970 get a positive time of day: -1 ms
    // falls on day -1 with 86,399,999 ms left, which is 1969-12-31T23:59:59.999Z.
    const auto ms = floor<milliseconds>(at);
    const auto days = floor<std::chrono::days>(ms);
    const year_month_day date{days};
    const hh_mm_ss time{ms - days};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()),
                  int(time.subseconds().count()));
    return text;
}

}  // namespace orvex
