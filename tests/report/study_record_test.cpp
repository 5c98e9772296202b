// What the report and the summary read of a study: the chosen episodes, their durations, and the
// hypotheses of each episode's last commit marked against the actual disease.
#include <gtest/gtest.h>

#include "report/study_record.h"
#include "support/test_database.h"

namespace orvex::report {
namespace {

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
// started. jo's first episode committed twice: only the second commit counts.
const char* const fixture = R"(
INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Disease], [Score], [Result], [Tests],
    [SimTime], [ActualTime]) VALUES
  ('jo', 'Clinic', 1, 'Flu', 1020, 'Diagnosed Right', 2, '01:30', '0:45'),
  ('ann', 'Emergency', 1, 'Cold', 990, 'Dead', 0, '00:10', '1:02'),
  ('JO', 'Clinic', 2, 'Cold', 1030, 'Diagnosed Wrong', 1, '00:20', '0:09'),
  ('jo', 'Clinic', 3, 'Flu', 1030, NULL, NULL, NULL, NULL);
INSERT INTO [dataHypotheses] ([EventID], [Number], [Order], [Total], [Guess], [Belief],
    [Subject], [Trial]) VALUES
  ('jo01_004', 1, 1, 2, 'Cold', 70, 'jo', 1),
  ('jo01_004', 1, 2, 2, 'Flu', 30, 'jo', 1),
  ('jo01_007', 2, 1, 2, 'Flu', 80, 'jo', 1),
  ('jo01_007', 2, 2, 2, 'Cold', 20, 'jo', 1),
  ('ann01_002', 1, 1, 1, 'Flu', 100, 'ann', 1),
  ('JO02_003', 1, 1, 1, 'Flu', 60, 'JO', 2),
  ('zed01_001', 1, 1, 1, 'Flu', 60, 'zed', 1);
)";

TEST(StudyRecord, ReadsTheChosenEpisodesAndTheLastCommitOfEach) {
    testing::TestDatabase d(fixture);
    auto connection = d.connect(true);
    const StudyRecord all = readStudyRecord(*connection, {});
    ASSERT_EQ(all.trials.size(), 4u);
    const TrialRecord& first = all.trials[0];
    EXPECT_EQ(first.subject, "jo");
    EXPECT_EQ(first.score, "1020");
    EXPECT_EQ(first.result, "Diagnosed Right");
    EXPECT_EQ(first.tests, 2);
    EXPECT_EQ(first.simulatedMinutes, 90);
    EXPECT_EQ(first.realSeconds, 45);
    const TrialRecord& started = all.trials[3];
    EXPECT_FALSE(started.result || started.tests || started.simulatedMinutes ||
                 started.realSeconds);

    struct Stated {
        std::string subject;
        int trial, belief;
        bool actual;
        bool operator==(const Stated&) const = default;
    };
    std::vector<Stated> stated;
    for (const auto& h : all.lastCommits)
        stated.push_back({h.subject, h.trial, h.belief, h.actual});
    const std::vector<Stated> expected{
        {"jo", 1, 80, true}, {"jo", 1, 20, false}, {"ann", 1, 100, false}, {"JO", 2, 60, false}};
    EXPECT_EQ(stated, expected);

    const StudyRecord jo = readStudyRecord(*connection, {{"Jo"}, {}});
    EXPECT_EQ(jo.trials.size(), 3u);
    EXPECT_EQ(jo.lastCommits.size(), 3u);
    const StudyRecord emergency = readStudyRecord(*connection, {{}, {"Emergency"}});
    ASSERT_EQ(emergency.trials.size(), 1u);
    EXPECT_EQ(emergency.trials[0].subject, "ann");
    ASSERT_EQ(emergency.lastCommits.size(), 1u);
    EXPECT_TRUE(readStudyRecord(*connection, {{"ann"}, {"Clinic"}}).trials.empty());
}

}  // namespace
}  // namespace orvex::report
