// Conversions shared by every part of the system: how text becomes a number, how numbers are
// rounded and how they are written on screen and into the experiment record.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// The number at the start of a text ("12.7 cm" reads 12.7); empty or non-numeric text reads 0.
// Leading blanks are skipped; a sign, a decimal point and an exponent are understood.
double leadingNumber(std::string_view text);

// Nearest whole number, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::int64_t roundHalfEven(double value);

// Nearest whole number, an exact half going away from zero (2.5 -> 3, -2.5 -> -3).
std::int64_t roundHalfAway(double value);

// Whole numbers with at least the given number of digits: padded(7, 2) is "07", padded(123, 2)
// "123".
std::string padded(std::int64_t value, int digits);

// Fixed decimals: fixed(0.35, 2) is "0.35", fixed(1, 2) is "1.00", fixed(74.5, 1) is "74.5".
std::string fixed(double value, int decimals);

// A whole percentage written as a probability with two decimals: 35 -> "0.35", 100 -> "1.00".
std::string percentAsProbability(int percent);

// A double in its shortest plain form with up to 15 significant digits ("0.2", "18", "0.125").
std::string plainNumber(double value);

// A text with leading and trailing blanks removed.
std::string trimmed(std::string_view text);

// Lower-case copy (ASCII letters), for comparisons without letter case.
std::string lowerCase(std::string_view text);

// True for a signed decimal number with optional blanks around it ("25", " -3.5 ", "+7").
bool isNumericText(std::string_view text);

// Length in characters of a UTF-8 text, and its first n characters.
std::size_t utf8Length(std::string_view text);
std::string utf8Prefix(std::string_view text, std::size_t characters);

// The offset of the first byte that does not begin a well-formed UTF-8 character (an overlong
// form, a surrogate or a value beyond U+10FFFF is not one), or std::string_view::npos when the
// whole text is well-formed.
std::size_t invalidUtf8At(std::string_view text);

// Calendar date and time of day as the system clock gives them.
struct DateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// "YYYY-MM-DD", the form dates are stored in.
std::string dateText(const DateTime& at);

// Two-digit hours (0 to 23), minutes and seconds, separated by colons: "09:05:00".
std::string timeOfDayText(const DateTime& at);

// A moment in UTC as ISO 8601 with milliseconds: "2026-12-18T19:06:27.123Z".
std::string utcText(std::chrono::system_clock::time_point at);
// The moment such a text names; none for a text of another form or a date that does not exist.
std::optional<std::chrono::system_clock::time_point> parseUtcText(std::string_view text);

}  // namespace orvex
