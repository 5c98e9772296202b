// Playing recorded sessions again: simulated studies replay "same", and a changed recorded value
// is reported with the session and the first row that differs.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "database/sqlcipher_backend.h"
#include "lab/simulate.h"
#include "lab_study.h"
#include "screens/frmOrvex.h"

namespace orvex {
namespace {

using testing::LabRun;
using testing::LabStudy;

TEST(Replay, EverySessionOfASimulatedStudyReplaysSame) {
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    const std::string file = (s.dir / "sim.db").string();
    for (const char* strategy : {"random", "bayes"}) {
        LabRun run = s.lab({"simulate", "--setting", "Clinic", "--participants", "2", "--episodes",
                            "4", "--strategy", strategy, "--seed", "3", "--db", file});
        ASSERT_EQ(run.exit, 0) << run.err;
    }
    // Simulated participants choose no tabs: their sessions are as every session recorded
    // before the participant's tabs were kept, and replay alike.
    {
        db::SqlCipherBackend backend(file, s.password);
        auto connection = backend.open(true);
        auto tabs =
            connection->query("SELECT count(*) FROM [dataTimeline] WHERE [Action] = 'Tab'", {});
        std::vector<db::Value> row;
        ASSERT_TRUE(tabs->step(row));
        EXPECT_EQ(row.at(0).integer(), 0);
    }
    LabRun replay = s.lab({"replay", "--db", file});
    EXPECT_EQ(replay.exit, 0) << replay.out << replay.err;
    EXPECT_NE(replay.out.find("same"), std::string::npos) << replay.out;
    EXPECT_EQ(replay.out.find("differs"), std::string::npos) << replay.out;
}

// The window closed while a modal screen was open, as the program ends: at once, the screen
// still open. The replay ends at the same point and compares the rows the session has.
TEST(Replay, ASessionThatEndedWithAModalScreenOpenReplaysSame) {
    struct Case {
        const char* screen;
        std::function<void(LabStudy&, frmOrvex&)> open;
    };
    const Case cases[] = {
        {"frmDiagnosis",
         [](LabStudy& s, frmOrvex& main) {
             // The test's result brings up the diagnosis screen.
             main.optTest[0].click();
             main.cmdIssue.click();
             for (int tick = 0; tick < 500; ++tick) {
                 ++s.host.ticks;
                 main.tmrHealth.fire();
                 main.tmrClock.fire();
                 main.tmrForceDiagnosisAfterTest.fire();
             }
         }},
        {"frmOptions",
         [](LabStudy& s, frmOrvex& main) {
             // The moderator's key ends the patient and brings up the options.
             s.host.answers.push_back(ui::Answer::Yes);
             main.cmdRemove.keyPress('o');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        LabStudy s;
        s.execute("UPDATE [tblAppDefault] SET [DiagnoseAfterTests] = ?", {db::Value(true)});
        s.scriptLogin("Kim Lee", "Clinic");
        bool shown = false;
        s.host.onModal(c.screen, [&](ui::Form&) {
            shown = true;
            s.host.endProgram();
        });
        EXPECT_THROW(
            {
                s.app->startup.load();
                frmOrvex& main = s.app->main();
                main.txtReasoning.setText("short of breath");
                main.cmdNoteSymptom.click();
                c.open(s, main);
            },
            ui::ProgramEnded);
        ASSERT_TRUE(shown);
        s.app.reset();

        LabRun replay = s.lab({"replay"});
        EXPECT_EQ(replay.exit, 0) << replay.out << replay.err;
        EXPECT_NE(replay.out.find("Kim Lee session 1 (Clinic, trials 1): same"), std::string::npos)
            << replay.out;
    }
}

// The tabs the participant chose are rows of the timeline, and the replay chooses them again
// through the control's user path, so the timeline it writes is the recorded one. The
// program's own switches are no rows; a changed tab row is named by the replay.
TEST(Replay, TheParticipantsTabChoicesArePlayedAgainAndAChangedOneIsNamed) {
    LabStudy s;
    s.scriptLogin("Kim Lee", "Clinic");
    s.app->startup.load();
    frmOrvex& main = s.app->main();
    auto tick = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ++s.host.ticks;
            main.tmrHealth.fire();
            main.tmrClock.fire();
        }
    };
    const std::size_t eventsBefore = s.rows("SELECT 1 FROM [dataEvents]").size();
    tick(2);
    main.tabOrvex.choose(1);
    tick(3);
    main.optTest[0].click();
    main.cmdIssue.click();
    tick(2);
    main.tabOrvex.choose(2);
    main.tabOrvex.choose(2);  // the tab shown already
    main.tabOrvex.choose(7);  // no tab
    tick(1);
    main.tabOrvex.setTab(1);  // the program's own switch
    tick(1);
    main.tabOrvex.choose(0);
    tick(2);
    s.app.reset();

    const auto tabs = s.rows(
        "SELECT [Trial], [Input] FROM [dataTimeline] WHERE [Action] = 'Tab' ORDER BY [Step]");
    std::vector<std::string> chosen;
    for (const auto& row : tabs) {
        EXPECT_EQ(row.at("Trial").integer(), 1);
        chosen.push_back(row.at("Input").text());
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"Tests", "Treatments", "Patient"}));
    // The event log holds the test's order and nothing of the tabs.
    EXPECT_EQ(s.rows("SELECT 1 FROM [dataEvents]").size(), eventsBefore + 1);

    const std::string session = "Kim Lee session 1 (Clinic, trials 1): ";
    LabRun replay = s.lab({"replay"});
    EXPECT_EQ(replay.exit, 0) << replay.out << replay.err;
    EXPECT_NE(replay.out.find(session + "same"), std::string::npos) << replay.out;

    // The Treatments row changed: to no tab, and to the tab shown at its moment, which the
    // participant could not have chosen (the replay's choice changes nothing and records no row).
    const struct {
        const char* input;
        const char* expected;
    } changes[] = {
        {"Notes", "(Tab Notes, trial 1) names no tab of this program"},
        {"Tests", "Input recorded \"Tests\", replayed \"Patient\""},
    };
    const auto treatments = s.rows(
        "SELECT [Step] FROM [dataTimeline] WHERE [Action] = 'Tab' AND [Input] = 'Treatments'");
    ASSERT_EQ(treatments.size(), 1u);
    const db::Value step = treatments[0].at("Step");
    for (const auto& change : changes) {
        SCOPED_TRACE(change.input);
        s.execute("UPDATE [dataTimeline] SET [Input] = ? WHERE [Action] = 'Tab' AND [Step] = ?",
                  {std::string(change.input), step});
        replay = s.lab({"replay"});
        EXPECT_EQ(replay.exit, 1) << replay.out << replay.err;
        EXPECT_NE(replay.out.find(session + "differs"), std::string::npos) << replay.out;
        EXPECT_NE(replay.out.find(change.expected), std::string::npos) << replay.out;
        s.execute(
            "UPDATE [dataTimeline] SET [Input] = 'Treatments' WHERE [Action] = 'Tab' AND [Step] = "
            "?",
            {step});
    }
}

// The first row of a query's result on `connection`, each field as text.
std::vector<std::string> firstRow(db::Connection& connection, const std::string& sql) {
    auto statement = connection.query(sql, {});
    std::vector<db::Value> row;
    std::vector<std::string> texts;
    // A query without a match gives an empty vector, which is why callers check the size before
    // they index the result.
    if (statement->step(row))
        for (const auto& v : row) texts.push_back(v.text());
    return texts;
}

// One recorded value changed in a copy of a simulated study.
struct Change {
    const char* what;
    // Makes the edit on an open connection to a copy. A failed ASSERT inside it leaves only this
    // function, and the test goes on to replay the copy as it then stands.
    std::function<void(db::Connection&)> apply;
    const char* expected;  // in the line of the first differing row
};

TEST(Replay, OneChangedRecordedValueIsReportedWithTheSessionAndTheFirstDifferingRow) {
    LabStudy s;
    // Beliefs kept as the meters give them, so a changed meter reaches the stored hypotheses.
    // Episodes long enough for every test and a diagnosis.
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 10, [Normalize] = ?",
              {db::Value(false)});
    const auto study = s.dir / "study.db";
    LabRun run = s.lab({"simulate", "--setting", "Clinic", "--participants", "1", "--episodes", "3",
                        "--strategy", "bayes", "--seed", "5", "--db", study.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    // The untouched study must replay cleanly first; otherwise a difference found below could not
    // be put down to the change made.
    ASSERT_EQ(s.lab({"replay", "--db", study.string()}).exit, 0);
    // The expected label follows from the simulate arguments: strategy bayes, seed 5, participant
    // 1, and three episodes giving trials 1-3.
    const std::string session = "sim-bayes-5-1 session 1 (Clinic, trials 1-3): differs";

    const std::vector<Change> changes = {
        {"a meter value at a commit",
         [](db::Connection& c) {
             const auto row = firstRow(c,
                                       "SELECT rowid, [Input] FROM [dataTimeline] WHERE [Action] "
                                       "= 'Commit' AND [Input] LIKE '2%' ORDER BY [Step]");
             ASSERT_EQ(row.size(), 2u);
             // The first hypothesis's meter one lower (or higher at the bottom).
             std::string input = row[1];
             // The number between the first '=' and the end of its line is replaced. 40 becomes
             // 39, while 1 or 0 becomes 2, so the new value always differs and never falls below
             // 1.
             const auto equals = input.find('=');
             const auto end = input.find('\n', equals);
             const int belief = std::stoi(input.substr(equals + 1, end - equals - 1));
             input.replace(equals + 1, end - equals - 1,
                           std::to_string(belief > 1 ? belief - 1 : 2));
             // firstRow returns each field as text, so the rowid is turned back into an integer
             // for binding.
             c.execute("UPDATE [dataTimeline] SET [Input] = ? WHERE rowid = ?",
                       {input, db::Value(std::int64_t{std::stoll(row[0])})});
         },
         "dataHypotheses row 1"},
        {"the test an order names",
         [](db::Connection& c) {
             // Only the matching row with the lowest rowid is edited, and selecting on '0' makes
             // sure that writing '5' is a real change.
             c.execute(
                 "UPDATE [dataTimeline] SET [Input] = '5' WHERE rowid = (SELECT min(rowid) FROM "
                 "[dataTimeline] WHERE [Action] = 'Issue' AND [Input] = '0')");
         },
         "dataGetTests row 1"},
        {"the clock tick of a test's order",
         [](db::Connection& c) {
             c.execute(
                 "UPDATE [dataTimeline] SET [ClockTicks] = [ClockTicks] + 1 WHERE rowid = (SELECT "
                 "min(rowid) FROM [dataTimeline] WHERE [Action] = 'Issue' AND [ClockTicks] > 0)");
         },
         "SimTime recorded"},
        {"the seed",
         [](db::Connection& c) {
             // The study has one participant, so the trial number alone picks out the first
             // episode.
             c.execute("UPDATE [dataConditions] SET [Seed] = '12345' WHERE [Trial] = 1");
         },
         "dataTrial row 1"},
        {"a probability of the kept scenario content",
         [](db::Connection& c) {
             const auto row =
                 firstRow(c,
                          "SELECT rowid, [Content] FROM [dataScenarioContent] WHERE [Name] = "
                          "'tblDiseaseSymptom.csv'");
             ASSERT_EQ(row.size(), 2u);
             // D1 of the first symptom row: the fourth field of the second line.
             std::string csv = row[1];
             std::size_t at = csv.find('\n') + 1;
             // Each pass moves just beyond the next comma. In a line "a,b,c,40,7" the offsets
             // within the line are 2, 4 and 6, and the field ends at 8. This counts bare commas,
             // so a quoted comma in the first three fields would shift it.
             for (int comma = 0; comma < 3; ++comma) at = csv.find(',', at) + 1;
             const std::size_t end = csv.find(',', at);
             const int p = std::stoi(csv.substr(at, end - at));
             // 50 becomes 51 and any other value becomes 50, so the content differs whatever was
             // recorded.
             csv.replace(at, end - at, std::to_string(p == 50 ? 51 : 50));
             // Only the content is rewritten, as bytes; the recorded checksum stays as it was, and
             // that mismatch is what the replay is expected to report.
             c.execute("UPDATE [dataScenarioContent] SET [Content] = ? WHERE rowid = ?",
                       {db::Value(db::Bytes{csv}), db::Value(std::int64_t{std::stoll(row[0])})});
         },
         "ScenarioChecksum recorded"},
    };
    int n = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Every change starts from a fresh copy, so edits do not add up and each expected row
        // belongs to one change alone. The counter keeps the names apart, since copy_file fails on
        // an existing target.
        const auto copy = s.dir / ("changed" + std::to_string(++n) + ".db");
        std::filesystem::copy_file(study, copy);
        {
            // The inner block destroys the connection and then the backend before replay opens the
            // same file.
            db::SqlCipherBackend backend(copy, s.password);
            auto connection = backend.open(false);
            change.apply(*connection);
        }
        LabRun replay = s.lab({"replay", "--db", copy.string()});
        // A difference gives exit code 1, against 0 for the unchanged study, and the output must
        // name both the session and the place where it first departs.
        EXPECT_EQ(replay.exit, 1) << replay.out << replay.err;
        EXPECT_NE(replay.out.find(session), std::string::npos) << replay.out;
        EXPECT_NE(replay.out.find(change.expected), std::string::npos) << replay.out;
    }
}

}  // namespace
}  // namespace orvex
