/*
 * Pins down the conversions between text and values, and the random generator, by comparing
 * results with fixed expectations. Most tests walk a table of inputs and expected values and print
 * the failing input. The times are checked in both directions, written and then read back, so
 * writer and reader have to agree on one form. The generator is checked by running two instances
 * side by side, since its draws can be compared only with each other. No test shares state with
 * another, so they run in any order.
 */
#include <gtest/gtest.h>

#include "core/convert.h"
#include "core/random.h"

namespace orvex {
namespace {

// The longest start of the text that forms a number counts and the rest is ignored; with no number
// there the result is 0, not an error. In "2e" the exponent has no digits, so the reading falls
// back to 2, and "09" is read as decimal, not octal.
TEST(LeadingNumber, ReadsTheNumberAtTheStartOfAText) {
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.7", 12.7}, {"2000", 2000}, {"", 0},       {"abc", 0},    {"  25 years", 25},
        {"-3.5", -3.5}, {"+7", 7},      {".5", 0.5},   {"1e3", 1000}, {"2e", 2},
        {"09", 9},      {"-", 0},       {"12:30", 12},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

// The halves in the table are exact in binary, so they are true ties: 2.5 gives 2 to even and 3
// away from zero, -2.5 gives -2 and -3. For 987.5 both rules give 988, and 333.333 and 0.4 are no
// ties, so the rules agree.
TEST(Rounding, HalvesGoToTheEvenNeighbourOrAwayFromZeroWhereAsked) {
    struct {
        double value;
        long even, away;
    } cases[] = {
        {0.5, 0, 1},    {1.5, 2, 2},    {2.5, 2, 3},         {-2.5, -2, -3}, {987.5, 988, 988},
        {12.5, 12, 13}, {62.5, 62, 63}, {333.333, 333, 333}, {0.4, 0, 0},    {18.5, 18, 19},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfEven(c.value), c.even) << c.value;
        EXPECT_EQ(roundHalfAway(c.value), c.away) << c.value;
    }
}

TEST(Formats, PaddedFixedAndProbabilityTexts) {
    EXPECT_EQ(padded(7, 2), "07");
    // The width is a minimum: a number with more digits keeps them all.
    EXPECT_EQ(padded(123, 2), "123");
    EXPECT_EQ(padded(1000, 3), "1000");
    EXPECT_EQ(padded(5, 3), "005");
    EXPECT_EQ(fixed(74.5, 1), "74.5");
    EXPECT_EQ(fixed(0, 1), "0.0");
    // A negative value that rounds to zero must lose its minus sign, or the text would read
    // "-0.00".
    EXPECT_EQ(fixed(-0.001, 2), "0.00");
    EXPECT_EQ(percentAsProbability(35), "0.35");
    EXPECT_EQ(percentAsProbability(5), "0.05");
    EXPECT_EQ(percentAsProbability(100), "1.00");
    EXPECT_EQ(percentAsProbability(0), "0.00");
    EXPECT_EQ(percentAsProbability(10), "0.10");
    EXPECT_EQ(plainNumber(0.2), "0.2");
    EXPECT_EQ(plainNumber(2000), "2000");
}

TEST(Formats, TimeOfDayHasTwoDigitsEachOnATwentyFourHourDial) {
    EXPECT_EQ(timeOfDayText({2026, 12, 18, 9, 5, 0}), "09:05:00");
    EXPECT_EQ(timeOfDayText({2026, 12, 18, 23, 59, 7}), "23:59:07");
    EXPECT_EQ(dateText({2026, 1, 2, 0, 0, 0}), "2026-01-02");
}

// Stricter than leadingNumber: the whole text must be one number, blanks around it aside, so "25y"
// fails here although leadingNumber would read 25 from it.
TEST(NumericText, SignedDecimalNumbersWithBlanksAreNumeric) {
    for (const char* text : {"25", " 25 ", "-3.5", "+7", "0.5", "5."})
        EXPECT_TRUE(isNumericText(text)) << text;
    for (const char* text : {"", "abc", "twenty", "2 5", "25y", "-", "."})
        EXPECT_FALSE(isNumericText(text)) << text;
}

TEST(Utf8, CountsAndCutsByCharacters) {
    std::string text = "caf\xC3\xA9 ok";  // "café ok"
    // The é takes two bytes, so the text has 8 bytes but 7 characters, and a prefix of 4
    // characters is 5 bytes long. Cutting by bytes would split the é.
    EXPECT_EQ(utf8Length(text), 7u);
    EXPECT_EQ(utf8Prefix(text, 4), "caf\xC3\xA9");
    EXPECT_EQ(utf8Prefix(text, 50), text);
}

// The offset is that of the byte where the broken character starts, not of the byte that breaks
// it: "x\xE0\x80\xAF" gives 1, though the fault shows only in the byte after. A well-formed text,
// the empty one included, gives npos.
TEST(Utf8, FindsTheFirstByteThatBeginsNoWellFormedCharacter) {
    const std::size_t none = std::string_view::npos;
    const std::pair<std::string_view, std::size_t> cases[] = {
        {"", none},
        {"Flu", none},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", none},  // two, three, four bytes
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", none},               // U+FFFF, U+10FFFF
        {"ab\xFF", 2},                                        // no lead byte
        {"a\x80", 1},                                         // a lone continuation
        {"caf\xC3", 3},                                       // cut short
        {"\xC3(", 0},                                         // continuation missing
        {"\xC0\xAF", 0},                                      // overlong "/"
        {"x\xE0\x80\xAF", 1},                                 // overlong in three bytes
        {"\xF0\x80\x80\xAF", 0},                              // overlong in four bytes
        {"\xED\xA0\x80", 0},                                  // a surrogate
        {"\xF4\x90\x80\x80", 0},                              // beyond U+10FFFF
        {"\xE2\x82", 0},                                      // three bytes cut short
    };
    for (auto [text, at] : cases)
        EXPECT_EQ(invalidUtf8At(text), at) << testing::PrintToString(text);
}

TEST(Random, DrawsStayInTheHalfOpenUnitIntervalAndReplayFromASeed) {
    Random a(42), b(42);
    for (int i = 0; i < 10000; ++i) {
        double u = a.uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Exact equality is meant: equal seeds must give the same bits at each step.
        ASSERT_EQ(u, b.uniform());
    }
}

TEST(Random, TheSeedItRecordsReplaysItsDraws) {
    Random drawn;  // from the system's entropy source
    Random replay(drawn.seedValue());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(drawn.uniform(), replay.uniform()) << i;
    // Both ends of the seed range must work, and seed() on a generator built with another seed
    // must leave it as if it had been constructed with the new one.
    for (std::uint64_t seed : {std::uint64_t(0), ~std::uint64_t(0)}) {
        Random a(seed), b(12);
        b.seed(seed);
        EXPECT_EQ(a.seedValue(), seed);
        EXPECT_EQ(b.seedValue(), seed);
        EXPECT_EQ(a.uniform(), b.uniform());
    }
    EXPECT_NE(Random().seedValue(), Random().seedValue());  // two runs, two seeds
}

TEST(UtcText, Iso8601WithMilliseconds) {
    using namespace std::chrono;
    struct {
        sys_time<milliseconds> at;
        const char* text;
    } cases[] = {
        {sys_days{2026y / December / 18} + 19h + 6min + 27s + 123ms, "2026-12-18T19:06:27.123Z"},
        {sys_days{2028y / February / 29} + 23h + 59min + 59s + 999ms, "2028-02-29T23:59:59.999Z"},
        {sys_days{1970y / January / 1} + 0ms, "1970-01-01T00:00:00.000Z"},
    };
    // Each case runs both ways, so a change to the written form must be made in the reader too.
    // The leap day and the last millisecond of a day test the carry between fields.
    for (const auto& c : cases) {
        EXPECT_EQ(utcText(c.at), c.text);
        EXPECT_EQ(parseUtcText(c.text), system_clock::time_point(c.at)) << c.text;
    }
    // Below the millisecond is cut, not rounded.
    EXPECT_EQ(utcText(system_clock::time_point(sys_days{2026y / June / 1}) + 999us),
              "2026-06-01T00:00:00.000Z");
}

// Text of the right shape can still be refused: 30 February, hour 24 and minute 60 have digits in
// the right places but name no real time. Missing milliseconds, a missing Z or a blank for the T
// are refused as well.
TEST(ParseUtcText, OnlyTheExportsFormAndRealDates) {
    for (const char* text :
         {"", "2026-12-18T19:06:27Z", "2026-12-18 19:06:27.123Z", "2026-12-18T19:06:27.123",
          "2026-02-30T00:00:00.000Z", "2026-12-18T24:00:00.000Z", "2026-12-18T19:60:00.000Z",
          "2026-1a-18T19:06:27.123Z"})
        EXPECT_FALSE(parseUtcText(text)) << text;
}

}  // namespace
}  // namespace orvex
