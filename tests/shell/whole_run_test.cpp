// A whole run with no display: login, a cycle of eight episodes that run their timers until "Time
// End" (the last one after fifty draws that missed the one patient left), every row they write,
// and the next login continuing the trial numbers and the score.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>

#include "shell/episode_run.h"
#include "support/draws.h"

namespace orvex {
namespace {

using testing::EpisodeRun;
using testing::Row;

// Fires the episode's three timers in the order their intervals make them due, moving the tick
// counter along, until the episode has ended. afterClockTick runs after every clock tick.
void runEpisode(EpisodeRun& r, const std::function<void(int)>& afterClockTick) {
    frmOrvex& main = r.main();
    std::array<ui::Timer*, 3> timers{&main.tmrClock, &main.tmrHealth, &main.tmrHealthMonitor};
    std::array<std::uint64_t, 3> due{};
    const std::uint64_t start = r.t.host.ticks;
    for (std::size_t i = 0; i < timers.size(); ++i) due[i] = start + timers[i]->interval();
    int clockTicks = 0;
    while (r.app().run.episode.running) {
        std::size_t next = 0;
        for (std::size_t i = 1; i < timers.size(); ++i)
            if (due[i] < due[next]) next = i;
        r.t.host.ticks = static_cast<std::uint32_t>(due[next]);
        timers[next]->fire();
        due[next] += timers[next]->interval();
        if (next == 0) afterClockTick(++clockTicks);
    }
}

TEST(WholeRun, ACycleOfEpisodesToTimeEndThenTheNextLoginContinuesTrialsAndScore) {
    constexpr int episodes = 8;  // every demo patient once
    EpisodeRun r;
    // One simulated hour per real minute, one minute per patient: 60 ticks of one second.
    r.setOptions(
        "[SimRate] = 1, [Time] = 1, [StartHour] = 10, [StartMin] = 30, "
        "[InitScore] = 1500");
    r.start();

    std::vector<std::string> healthAtEvent, healthAtEnd, diseases;
    std::vector<int> patientIds;
    std::vector<double> posteriors;  // of the actual disease, as the panel shows it
    std::vector<Row> trialsBefore, eventsBefore;
    for (int episode = 1; episode <= episodes; ++episode) {
        if (episode == episodes) {
            // One patient is left: the draws of the last presentation all miss it.
            trialsBefore = r.trials();
            eventsBefore = r.events();
            const auto& patients = r.app().model.patient.patients;
            int left = 0;
            while (patients.at(left).status != "Untreated") ++left;
            testing::seedForMisses(r.t.random, episodes, left);
        }
        if (episode > 1) r.main().cmdNextPatient.click();
        ASSERT_EQ(r.app().run.trialNumber, episode);
        patientIds.push_back(r.app().model.patient.currentPatient + 1);
        diseases.push_back(r.patient().disease);
        posteriors.push_back(leadingNumber(
            fixed(r.app().model.likely.posteriorTable.posterior(
                      r.app().model.patient.symptomPattern, r.app().model.patient.currentDisease),
                  2)));
        runEpisode(r, [&](int tick) {
            if (tick != 30) return;
            healthAtEvent.push_back(r.main().lblHealth.caption());
            r.app().model.record.recordEvent("AddSymptom", 1, "Fever", false);
        });
        EXPECT_EQ(r.main().lblClock.caption(), "11:31") << episode;
        EXPECT_TRUE(r.main().cmdNextPatient.visible()) << episode;
        healthAtEnd.push_back(fixed(r.app().model.health.healthTenths / 10.0, 1));
    }

    ASSERT_EQ(r.prompts(), std::vector<std::string>(episodes, "Time End"));
    for (const auto& box : r.t.host.shown) EXPECT_EQ(box.title, "Results");
    EXPECT_EQ(std::set<int>(patientIds.begin(), patientIds.end()).size(), std::size_t(episodes));

    auto trials = r.trials();
    ASSERT_EQ(trials.size(), std::size_t(episodes));
    // The last episode left every earlier row as it was.
    EXPECT_EQ(std::vector<Row>(trials.begin(), trials.end() - 1), trialsBefore);
    // Nothing committed: the belief counts 0 and the penalty is 50 - 50 x (1 - p)²; no tests.
    std::int32_t score = 1500;
    for (int i = 0; i < episodes; ++i) {
        Row& row = trials[i];
        const double penalty = 50 - 50 * ((1 - posteriors[i]) * (1 - posteriors[i]));
        score = static_cast<std::int32_t>(roundHalfEven(score - penalty));
        std::string label = "trial " + std::to_string(i + 1);
        EXPECT_EQ(row["Subject"].text(), "jo") << label;
        EXPECT_EQ(row["Setting"].text(), "Clinic") << label;
        EXPECT_EQ(row["Date"].text(), "2026-12-18") << label;
        EXPECT_EQ(row["StartTime"].text(), "09:30:00") << label;
        EXPECT_EQ(row["Trial"].integer(), i + 1) << label;
        EXPECT_EQ(row["PatientID"].integer(), patientIds[i]) << label;
        EXPECT_EQ(row["Disease"].text(), diseases[i]) << label;
        EXPECT_EQ(row["TestResults"].text().size(), std::size_t(r.app().model.disease.symptomCount))
            << label;
        EXPECT_EQ(row["TestResults"].text().find_first_not_of("01"), std::string::npos) << label;
        EXPECT_EQ(row["Score"].integer(), score) << label;
        EXPECT_EQ(row["EndTime"].text(), "09:30:00") << label;
        EXPECT_EQ(row["SimTime"].text(), "01:01") << label;
        EXPECT_EQ(row["ActualTime"].text(), "1:00") << label;
        EXPECT_EQ(fixed(row["EndHealth"].number(), 1), healthAtEnd[i]) << label;
        EXPECT_EQ(row["Tests"].integer(), 0) << label;
        EXPECT_EQ(row["Diagnoses"].integer(), 0) << label;
        EXPECT_EQ(row["Treatments"].integer(), 0) << label;
        EXPECT_EQ(row["Guess"].text(), "None") << label;
        EXPECT_DOUBLE_EQ(row["Penalty"].number(), penalty) << label;
        EXPECT_EQ(row["Result"].text(), "Time End") << label;
        EXPECT_TRUE(row["Saved"].isNull()) << label;
    }

    auto events = r.events();
    ASSERT_EQ(events.size(), std::size_t(episodes));
    EXPECT_EQ(std::vector<Row>(events.begin(), events.end() - 1), eventsBefore);
    for (int i = 0; i < episodes; ++i) {
        Row& event = events[i];
        std::string trial = "0" + std::to_string(i + 1);
        EXPECT_EQ(event["EventID"].text(), "jo" + trial + "_001");
        EXPECT_EQ(event["Subject"].text(), "jo");
        EXPECT_EQ(event["Trial"].integer(), i + 1);
        EXPECT_EQ(event["Date"].text(), "2026-12-18");
        EXPECT_EQ(event["Time"].text(), "09:30:00");
        EXPECT_EQ(event["SimTime"].text(), "11:00");
        EXPECT_EQ(event["Health"].text(), healthAtEvent[i]);
        EXPECT_EQ(event["Action"].text(), "AddSymptom");
        EXPECT_EQ(event["ActionNum"].integer(), 1);
        EXPECT_EQ(event["Input"].text(), "Fever");
        EXPECT_FALSE(event["Output"].boolean());
        EXPECT_EQ(event["DiagnosisID"].text(), "jo" + trial + "_00");
    }
    EXPECT_EQ(r.t.rows("SELECT * FROM [SubjectInfo]").size(), 1u);
    EXPECT_EQ(r.t.rows("SELECT * FROM [SubjectSettings]").size(), 1u);
    for (const char* table : {"dataGetTests", "dataTreatments", "dataGetSymptoms", "dataHypotheses",
                              "dataHypothesisState"})
        EXPECT_TRUE(r.t.rows(std::string("SELECT * FROM [") + table + "]").empty()) << table;

    // The program is started again; the scenario's own initial score no longer counts.
    r.setOptions("[InitScore] = 999");
    r.t.app = std::make_unique<App>(r.t.host, *r.t.database, r.t.random, r.t.folder);
    r.t.scriptLogin("jo", "Clinic");
    r.app().startup.load();
    EXPECT_EQ(r.app().run.trialNumber, episodes + 1);
    EXPECT_EQ(r.app().run.currentScore, score);
    EXPECT_EQ(r.main().lblScore.caption(), std::to_string(score));
    trials = r.trials();
    ASSERT_EQ(trials.size(), std::size_t(episodes + 1));
    EXPECT_EQ(trials[episodes]["Trial"].integer(), episodes + 1);
    EXPECT_EQ(trials[episodes]["Score"].integer(), score);
    EXPECT_TRUE(trials[episodes]["Result"].isNull());
    EXPECT_EQ(r.t.rows("SELECT * FROM [SubjectInfo]").size(), 1u);
}

}  // namespace
}  // namespace orvex
