// What the report and the summary read of a study: the chosen episodes and their durations.
#include <gtest/gtest.h>

#include "report/study_record.h"
#include "support/test_database.h"

namespace orvex::report {
namespace {

// Minutes may have one digit or more and no upper limit, while the seconds need exactly two digits
// below 60. "12:59" gives 12 * 60 + 59 = 779 and "123:00" gives 7380. Text in another form gives
// no value instead of 0, so a malformed duration stays distinct from "00:00".
TEST(StudyRecord, DurationTextsReadAsMinutesAndSeconds) {
    struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"00:00", 0},
        {"01:07", 67},
        {"12:59", 779},
        {"0:05", 5},
        {"123:00", 7380},
        {"", std::nullopt},
        {"7", std::nullopt},
        {":05", std::nullopt},
        {"1:5", std::nullopt},
        {"1:60", std::nullopt},
        {"1:0x", std::nullopt},
        {"a:00", std::nullopt},
        {"1:005", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sexagesimal(c.text), c.value) << c.text;
}

// Two episodes of jo (logged in once as "JO"), one of ann in another scenario, one of jo left
// started.
const char* const fixture = R"(
INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Disease], [Score], [Result], [Tests],
    [SimTime], [ActualTime]) VALUES
  ('jo', 'Clinic', 1, 'Flu', 1020, 'Diagnosed Right', 2, '01:30', '0:45'),
  ('ann', 'Emergency', 1, 'Cold', 990, 'Dead', 0, '00:10', '1:02'),
  ('JO', 'Clinic', 2, 'Cold', 1030, 'Diagnosed Wrong', 1, '00:20', '0:09'),
  ('jo', 'Clinic', 3, 'Flu', 1030, NULL, NULL, NULL, NULL);
)";

// An empty filter chooses all four rows. The same reader of texts serves both durations: SimTime
// '01:30' comes out as 90 minutes and ActualTime '0:45' as 45 seconds.
TEST(StudyRecord, ReadsTheChosenEpisodesInTheOrderRecorded) {
    testing::TestDatabase d(fixture);
    auto connection = d.connect(true);
    const auto all = readTrials(*connection, {});
    ASSERT_EQ(all.size(), 4u);
    const TrialRecord& first = all[0];
    EXPECT_EQ(first.subject, "jo");
    EXPECT_EQ(first.disease, "Flu");
    EXPECT_EQ(first.score, "1020");
    EXPECT_EQ(first.result, "Diagnosed Right");
    EXPECT_EQ(first.tests, 2);
    EXPECT_EQ(first.simulatedMinutes, 90);
    EXPECT_EQ(first.realSeconds, 45);
    const TrialRecord& started = all[3];
    // Each optional counts as true when it holds a value, even 0, so this passes only if all four
    // NULL columns came back without one.
    EXPECT_FALSE(started.result || started.tests || started.simulatedMinutes ||
                 started.realSeconds);

    // An empty list sets no limit, names match in any letter case, and a row must satisfy both
    // lists. In the third case ann is listed, but her one trial is in Emergency, so only jo's rows
    // 0, 2 and 3 remain.
    struct {
        StudyFilter filter;
        std::vector<int> trials;  // positions in `all`
    } cases[] = {
        {{{"Jo"}, {}}, {0, 2, 3}},
        {{{}, {"Emergency"}}, {1}},
        {{{"ann", "JO"}, {"Clinic"}}, {0, 2, 3}},
        {{{"ann"}, {"Clinic"}}, {}},
    };
    for (const auto& c : cases) {
        // The positions are collected in the order readTrials returns the rows, so the comparison
        // checks order as well as choice. Subject and trial together identify a row here, and the
        // subject is compared with its letter case, as recorded.
        std::vector<int> chosen;
        for (const auto& t : readTrials(*connection, c.filter))
            for (std::size_t i = 0; i < all.size(); ++i)
                if (all[i].subject == t.subject && all[i].trial == t.trial)
                    chosen.push_back(static_cast<int>(i));
        EXPECT_EQ(chosen, c.trials);
    }
}

}  // namespace
}  // namespace orvex::report
