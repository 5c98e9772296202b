// The diagnosis screen through the patient cycle: opening it, its rows and meters as the options
// say, Cancel, the commits with their records and the main screen's mirror, the endings without
// treatments, the initial state of an all-diseases episode and an episode that ends while the
// screen is open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/convert.h"
#include "diagnosis/frmDiagnosis.h"
#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

// Plays a participant at the diagnosis screen inside a running episode and checks the screen, the
// main window and the stored rows. A test sets its options, starts the episode and queues a
// handler, which runs while the modal screen is open; once the screen closes, the test reads what
// the commit left behind. The screen object stays with the app between openings, so a later
// opening or a check after closing sees the state the earlier one left. Options and clock are set
// before start(), which is why tests that compare several settings build a new run for each.
struct DiagnosisRun : EpisodeRun {
    frmDiagnosis& screen() { return app().diagnosisScreen(); }
    const std::vector<std::string>& names() { return app().model.disease.diseaseNames; }

    // Opens the screen with "Make Diagnosis" and runs `act` while it is shown; the action
    // leaves through one of the screen's buttons.
    void open(const std::function<void(frmDiagnosis&)>& act) {
        // The handler is queued before the click, because the click opens the modal screen and
        // runs it. The checks inside have therefore been made by the time open() returns. The cast
        // is unchecked and relies on the form's name.
        t.host.onModal("frmDiagnosis",
                       [act](ui::Form& form) { act(static_cast<frmDiagnosis&>(form)); });
        main().cmdDiagnosis.click();
    }
    // Picks the disease of that name in the row's own list.
    static void pick(frmDiagnosis& form, int row, const std::string& name) {
        // The index has to come from this row's list: lower rows leave out diseases chosen above,
        // so a position in names() may point to another disease here.
        const auto& items = form.cboHypothesis[row].items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == name) return form.cboHypothesis[row].chooseItem(static_cast<int>(i));
        // FAIL needs a function that returns void, and it leaves only pick(); the handler that
        // called it carries on.
        FAIL() << name << " is not offered in row " << row;
    }
    std::vector<int> meters(frmDiagnosis& form) {
        std::vector<int> values;
        // Only rows in use are read, so comparing the result with a list also checks the number of
        // rows.
        for (int i = 0; i < form.hypothesisCount; ++i) values.push_back(form.hsbBelief[i].value());
        return values;
    }
};

// Each test gets a new fixture object and with it an episode run of its own.
struct Diagnosis : ::testing::Test, DiagnosisRun {};

TEST_F(Diagnosis, FirstOpeningWithoutYoking) {
    start();
    open([&](frmDiagnosis& form) {
        EXPECT_EQ(form.caption(), "Diagnosis");
        // "Unknown" is not one of the offered diseases, so the row has no meter yet, though both
        // commit buttons can already be used.
        EXPECT_EQ(form.cboHypothesis[0].text(), "Unknown");
        EXPECT_EQ(form.cboHypothesis[0].items(), names());
        EXPECT_FALSE(form.hsbBelief[0].visible());
        EXPECT_TRUE(form.cmdTests.enabled());
        EXPECT_TRUE(form.cmdDiagnose.enabled());
        EXPECT_FALSE(form.cmdCancel.visible());
        EXPECT_FALSE(form.fraHypothesis[1].visible());
        pick(form, 0, names()[1]);
        EXPECT_TRUE(form.hsbBelief[0].visible());
        EXPECT_TRUE(form.lblBelief[0].visible());
        // Without yoking a meter starts at 1, which reads 0.01 on the screen and 1% in the main
        // window's summary.
        EXPECT_EQ(form.hsbBelief[0].value(), 1);
        EXPECT_EQ(form.lblBelief[0].caption(), "0.01");
        form.cmdTests.click();
    });
    // "Go to" the tests leads to tab 1; the other commit button leads to tab 2, as the yoked
    // opening below checks.
    EXPECT_EQ(main().tabOrvex.tab(), 1);
    EXPECT_EQ(main().lblCurrentHypothesis.caption(), names()[1] + " 1%");
}

TEST_F(Diagnosis, FirstOpeningWithYokingWaitsForAMeterToMove) {
    setOptions("[YokeBeliefMeters] = 1");
    start();
    open([&](frmDiagnosis& form) {
        // Under yoking a lone meter starts at 100 instead of 1, and both commits stay disabled at
        // first.
        EXPECT_EQ(form.hsbBelief[0].value(), 100);
        EXPECT_FALSE(form.cmdTests.enabled());
        EXPECT_FALSE(form.cmdDiagnose.enabled());
        pick(form, 0, names()[0]);
        // Moving the meter enables the commits. A lone yoked meter may stay below 100: 90 is kept
        // and committed as it is.
        form.hsbBelief[0].setValue(90);
        EXPECT_EQ(form.lblBelief[0].caption(), "0.90");
        EXPECT_TRUE(form.cmdTests.enabled());
        form.cmdDiagnose.click();
    });
    EXPECT_EQ(main().tabOrvex.tab(), 2);
    EXPECT_TRUE(main().fraTreatment.visible());
}

TEST_F(Diagnosis, AddingRowsOffersTheRestAndLowersTheYokedMaxima) {
    setOptions("[YokeBeliefMeters] = 1");
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[2]);
        for (int row = 1; row < 4; ++row) {
            // The button of the row above adds this row and then becomes its remove button, so one
            // button serves both directions.
            form.cmdAdd[row - 1].click();
            EXPECT_EQ(form.cmdAdd[row - 1].caption(), "Remove Hypothesis");
            EXPECT_FALSE(form.cboHypothesis[row - 1].enabled());
            EXPECT_TRUE(form.fraHypothesis[row].visible());
            EXPECT_TRUE(form.cboHypothesis[row].hasFocus());
            EXPECT_FALSE(form.hsbBelief[row].visible()) << "hidden until a disease is chosen";
            EXPECT_EQ(form.hsbBelief[row].value(), 1);
            // With four diseases, rows 1, 2 and 3 are offered 3, 2 and 1 names, and the loop below
            // makes sure that no name chosen above comes back.
            EXPECT_EQ(form.cboHypothesis[row].items().size(), 4u - row);
            for (int above = 0; above < row; ++above)
                for (const std::string& item : form.cboHypothesis[row].items())
                    EXPECT_NE(item, form.cboHypothesis[above].text());
            // Every other row needs at least 1, so with row + 1 rows in use a meter can reach 100
            // - row: 99, 98, then 97.
            for (int j = 0; j <= row; ++j) EXPECT_EQ(form.hsbBelief[j].max(), 100 - row);
            pick(form, row, form.cboHypothesis[row].items()[0]);
        }
        // The first meter gave way at each step: 100, then 99, 98 and 97 at most.
        EXPECT_EQ(meters(form), (std::vector<int>{97, 1, 1, 1}));
        // While a lower row exists, the buttons further up are locked, so rows can be taken away
        // only from the bottom.
        EXPECT_FALSE(form.cmdAdd[0].enabled());
        EXPECT_FALSE(form.cmdAdd[1].enabled());
        // Four rows with one meter raised to 97 leave the other three at 1.
        form.hsbBelief[0].setValue(40);
        // 97 leaves 3 points for three meters, so the 40 just set on the first one has to drop to
        // 1.
        form.hsbBelief[2].setValue(97);
        EXPECT_EQ(meters(form), (std::vector<int>{1, 1, 97, 1}));
        form.cmdTests.click();
    });
}

// The pass itself is tested over plain meters (tests/diagnosis); here a participant's move runs
// it on the screen, and every meter it changes shows its new value.
TEST_F(Diagnosis, AMovedMeterYokesTheOthersOnTheScreen) {
    setOptions("[YokeBeliefMeters] = 1");
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[0]);
        form.cmdAdd[0].click();
        pick(form, 1, form.cboHypothesis[1].items()[0]);
        form.cmdAdd[1].click();
        pick(form, 2, form.cboHypothesis[2].items()[0]);
        form.hsbBelief[0].setValue(20);
        form.hsbBelief[1].setValue(5);
        form.hsbBelief[2].setValue(75);
        // Asserted because the expected result of the move depends on this exact starting point,
        // whose sum is 100.
        ASSERT_EQ(meters(form), (std::vector<int>{20, 5, 75}));
        form.hsbBelief[0].scrollTo(60);
        // Going from 20 to 60 takes 40 from the others. The meter at 5 can give 4 before it
        // reaches 1, so the one at 75 gives the other 36 and ends at 39.
        EXPECT_EQ(meters(form), (std::vector<int>{60, 1, 39}));
        EXPECT_EQ(form.lblBelief[0].caption(), "0.60");
        EXPECT_EQ(form.lblBelief[1].caption(), "0.01");
        EXPECT_EQ(form.lblBelief[2].caption(), "0.39");
        form.cmdTests.click();
    });
}

TEST_F(Diagnosis, RemovingARowUnlocksTheRowAboveAndRaisesTheMaxima) {
    setOptions("[YokeBeliefMeters] = 1");
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[0]);
        form.cmdAdd[0].click();
        pick(form, 1, form.cboHypothesis[1].items()[0]);
        form.cmdAdd[1].click();
        // Copied, because the name is compared again after the row has been removed.
        const std::string third = form.cboHypothesis[2].items()[0];
        pick(form, 2, third);
        form.cmdAdd[1].click();  // now "Remove Hypothesis"
        EXPECT_EQ(form.hypothesisCount, 2);
        EXPECT_EQ(form.cmdAdd[1].caption(), "Add Hypothesis");
        // Once the third row is gone, the second is the last one: its list is open again, and the
        // button above it may now remove it in turn.
        EXPECT_TRUE(form.cmdAdd[0].enabled());
        EXPECT_FALSE(form.fraHypothesis[2].visible());
        EXPECT_FALSE(form.hsbBelief[2].visible());
        EXPECT_FALSE(form.cmdAdd[2].visible());
        EXPECT_TRUE(form.cboHypothesis[1].enabled());
        EXPECT_TRUE(form.cboHypothesis[1].hasFocus());
        // Two rows remain, so each meter may reach 100 - 1 = 99 again.
        EXPECT_EQ(form.hsbBelief[0].max(), 99);
        EXPECT_EQ(form.hsbBelief[1].max(), 99);
        EXPECT_EQ(form.cboHypothesis[2].text(), third) << "the removed row keeps its text";
        form.cmdTests.click();
    });
    // The removed row keeps its text on the screen, but the commit records just the two rows in
    // use.
    EXPECT_EQ(t.rows("SELECT * FROM [dataHypotheses]").size(), 2u);
}

TEST_F(Diagnosis, UnlistedAndDuplicateNamesAreRefused) {
    start();
    open([&](frmDiagnosis& form) {
        // The added letter makes the name one that is not in the list, so the row keeps its meter
        // hidden.
        form.cboHypothesis[0].setText(lowerCase(names()[0]) + "x");
        EXPECT_FALSE(form.hsbBelief[0].visible());
        // Adding a row checks the current one first: the count stays at 1 and the focus returns to
        // the name that has to be corrected.
        form.cmdAdd[0].click();
        EXPECT_EQ(form.lblError.caption(), "Error: Invalid disease, please choose from selection");
        EXPECT_TRUE(form.cboHypothesis[0].hasFocus());
        EXPECT_EQ(form.hypothesisCount, 1);
        form.cmdTests.click();
        EXPECT_TRUE(form.visible()) << "a refused commit leaves the screen open";
        // Typing a listed name works like choosing it: the meter appears and the next commit
        // clears the error.
        form.cboHypothesis[0].setText(names()[0]);
        EXPECT_TRUE(form.hsbBelief[0].visible());
        form.cmdTests.click();
        EXPECT_EQ(form.lblError.caption(), "");
    });
    // Only the accepted commit is counted; the refused one left no trace in the episode.
    EXPECT_EQ(app().run.episode.diagnosisCount, 1);
}

TEST_F(Diagnosis, AllDiseasesScreenNamesEveryDiseaseAndWantsAJudgment) {
    setOptions("[DiagnoseAllDiseases] = 1");
    start();
    open([&](frmDiagnosis& form) {
        ASSERT_EQ(form.hypothesisCount, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(form.cboHypothesis[i].text(), names()[i]);
            EXPECT_FALSE(form.cboHypothesis[i].enabled());
            EXPECT_TRUE(form.hsbBelief[i].visible());
            // Here a meter may go down to 0, because every disease has a row whether or not the
            // participant believes in it.
            EXPECT_EQ(form.hsbBelief[i].min(), 0);
            EXPECT_EQ(form.hsbBelief[i].max(), 100);
            EXPECT_EQ(form.hsbBelief[i].value(), 0);
        }
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(form.cmdAdd[i].visible());
        // All four meters at 0 count as no judgment. One meter above 0 is enough, and its 60 need
        // not be brought up to a sum of 100.
        form.cmdTests.click();
        EXPECT_EQ(form.lblError.caption(), "Error: No judgment given");
        EXPECT_TRUE(form.visible());
        form.hsbBelief[3].setValue(60);
        form.cmdTests.click();
        EXPECT_FALSE(form.visible());
    });
    EXPECT_EQ(main().lblCurrentHypothesis.caption(), names()[3] + " 60%");
}

TEST_F(Diagnosis, CancelReturnsToTheLastCommitOrToTheFreshScreen) {
    setOptions("[YokeBeliefMeters] = 1");
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[0]);
        form.cmdAdd[0].click();
        pick(form, 1, names()[1]);
        // 20 and 70 are kept although they add up to 90: yoking does not force the sum up to 100.
        form.hsbBelief[0].setValue(20);
        form.hsbBelief[1].setValue(70);
        form.cmdTests.click();
    });
    const std::vector<std::string> saved{names()[0], names()[1]};
    open([&](frmDiagnosis& form) {
        EXPECT_TRUE(form.cmdCancel.visible());
        // The uncommitted changes cover what Cancel must undo: a new row, a meter raised to 90,
        // which must push the others down, and text in a row that is not even in use.
        form.cmdAdd[1].click();
        pick(form, 2, form.cboHypothesis[2].items()[0]);
        form.hsbBelief[2].setValue(90);
        form.cboHypothesis[3].setText("typo");
        form.cmdCancel.click();
        EXPECT_EQ(form.hypothesisCount, 2);
        EXPECT_EQ(meters(form), (std::vector<int>{20, 70}));
        EXPECT_EQ(form.cboHypothesis[0].text(), saved[0]);
        EXPECT_EQ(form.cboHypothesis[1].text(), saved[1]);
        EXPECT_TRUE(form.cboHypothesis[1].enabled());
        EXPECT_FALSE(form.fraHypothesis[2].visible());
        // The buttons have to match the restored rows: the first removes row two, the second
        // offers to add a third.
        EXPECT_EQ(form.cmdAdd[0].caption(), "Remove Hypothesis");
        EXPECT_EQ(form.cmdAdd[1].caption(), "Add Hypothesis");
        EXPECT_TRUE(form.cmdAdd[1].visible());
        EXPECT_EQ(form.hsbBelief[0].max(), 99);
        EXPECT_EQ(form.lblBelief[1].caption(), "0.70");
    });
    EXPECT_EQ(app().run.episode.diagnosisCount, 1) << "Cancel records nothing";

    // The next patient's screen is fresh; before any commit its Cancel is hidden and takes no
    // click, and the restore it would run returns to the fresh screen.
    endWith("Dead");
    main().cmdNextPatient.click();
    open([&](frmDiagnosis& form) {
        EXPECT_EQ(form.hypothesisCount, 1);
        EXPECT_EQ(form.cboHypothesis[0].text(), "Unknown");
        pick(form, 0, names()[2]);
        form.hsbBelief[0].setValue(50);
        form.cmdAdd[0].click();
        // The hidden button ignores the click, so both rows are still there; calling the handler
        // directly below does reach the restore.
        form.cmdCancel.click();
        EXPECT_EQ(form.hypothesisCount, 2);
        app().model.diagnosis.cmdCancel_Click();
        EXPECT_EQ(form.hypothesisCount, 1);
        EXPECT_EQ(form.hsbBelief[0].value(), 100);
        EXPECT_FALSE(form.fraHypothesis[1].visible());
    });
}

// Cancel gives back what was committed, value for value, and what it gives back commits again as
// it stands: the second state recorded is the first one.
TEST_F(Diagnosis, CancelGivesBackTheCommittedDiagnosisExactlyAndItCommitsAgainAsItWas) {
    struct Case {
        const char* name;
        const char* options;
        // Both steps receive the run as well as the form, since every case has its own run. They
        // capture nothing and can still call pick(), which is static.
        std::function<void(DiagnosisRun&, frmDiagnosis&)> commit, change;
    };
    const Case cases[] = {
        // The last row of an all-diseases screen may hold 100 under yoking; the others 97.
        {"every disease, yoked", "[DiagnoseAllDiseases] = 1, [YokeBeliefMeters] = 1",
         [](DiagnosisRun&, frmDiagnosis& form) { form.hsbBelief[3].setValue(100); },
         [](DiagnosisRun&, frmDiagnosis& form) { form.hsbBelief[0].setValue(40); }},
        // The second row taken away and added again below another disease: its new list leaves
        // out the disease the committed row named.
        {"row added again", "[YokeBeliefMeters] = 0",
         [](DiagnosisRun& d, frmDiagnosis& form) {
             pick(form, 0, d.names()[0]);
             form.hsbBelief[0].setValue(60);
             form.cmdAdd[0].click();
             pick(form, 1, d.names()[1]);
             form.hsbBelief[1].setValue(40);
         },
         [](DiagnosisRun& d, frmDiagnosis& form) {
             // The button of the first row now removes the second. With names()[1] moved to the
             // first row, the second row's new list no longer offers it, so Cancel must bring back
             // the list as well as the text.
             form.cmdAdd[0].click();
             pick(form, 0, d.names()[1]);
             form.cmdAdd[0].click();
             pick(form, 1, d.names()[2]);
             form.hsbBelief[1].setValue(25);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosisRun d;
        d.setOptions(c.options);
        d.start();
        std::vector<int> committed;
        d.open([&](frmDiagnosis& form) {
            c.commit(d, form);
            form.cmdTests.click();
            // Read after the click, so that the values are those the commit left on the screen.
            committed = d.meters(form);
        });
        d.open([&](frmDiagnosis& form) {
            c.change(d, form);
            form.cmdCancel.click();
        });
        frmDiagnosis& form = d.screen();
        EXPECT_EQ(d.meters(form), committed);
        for (int i = 0; i < form.hypothesisCount; ++i) {
            // A restored name missing from its row's list would be refused by the next commit as
            // an invalid disease.
            EXPECT_TRUE(form.isListed(i)) << i;
            EXPECT_TRUE(form.hsbBelief[i].visible()) << i;
        }
        // Nothing is touched in this opening, so the second state depends entirely on what Cancel
        // restored.
        d.open([&](frmDiagnosis& f) { f.cmdTests.click(); });
        // A count of 2 proves that the second commit was accepted; if it was refused, the screen's
        // error text says why.
        EXPECT_EQ(d.app().run.episode.diagnosisCount, 2) << d.screen().lblError.caption();
        // Reads the names and beliefs recorded by one commit in row order. [Number] counts the
        // commits from 1.
        auto state = [&](int number) {
            std::vector<std::pair<std::string, std::int64_t>> rows;
            for (auto& row : d.t.rows("SELECT * FROM [dataHypotheses] WHERE [Number] = ? "
                                      "ORDER BY [Order]",
                                      {number}))
                rows.emplace_back(row["Guess"].text(), row["Belief"].integer());
            return rows;
        };
        EXPECT_EQ(state(2), state(1));
        // The sizes are asserted before the loop indexes the recorded rows.
        ASSERT_EQ(state(1).size(), committed.size());
        for (std::size_t i = 0; i < committed.size(); ++i)
            EXPECT_EQ(state(1)[i].second, committed[i]) << i;
    }
}

TEST_F(Diagnosis, TwoCommitsWriteStatesOneAndTwo) {
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[0]);
        form.hsbBelief[0].setValue(60);
        form.cmdTests.click();
    });
    open([&](frmDiagnosis& form) {
        form.cmdAdd[0].click();
        pick(form, 1, names()[1]);
        form.hsbBelief[1].setValue(70);
        form.cmdTests.click();
    });
    // A note written after the second commit creates one more event, which must carry the id of
    // the diagnosis in force at that time.
    main().txtReasoning.setText("after");
    main().cmdNoteSymptom.click();
    const auto states = t.rows("SELECT * FROM [dataHypothesisState] ORDER BY rowid");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].at("StateID").text(), "jo01_01");
    EXPECT_EQ(states[1].at("StateID").text(), "jo01_02");
    const auto hypotheses = t.rows("SELECT * FROM [dataHypotheses] ORDER BY rowid");
    // One row from the first commit and two from the second, since a commit records all rows in
    // use again and not just the changes.
    ASSERT_EQ(hypotheses.size(), 3u);
    EXPECT_EQ(hypotheses[0].at("Number").integer(), 1);
    EXPECT_EQ(hypotheses[2].at("Number").integer(), 2);
    const auto all = events();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0].at("Action").text(), "Diagnose");
    EXPECT_EQ(all[0].at("DiagnosisID").text(), "jo01_01");
    // The second row leads with 70 against 60, so the event names position 02.
    EXPECT_EQ(all[1].at("Input").text(), "HypothesisPosition02");
    EXPECT_EQ(all[1].at("DiagnosisID").text(), "jo01_02");
    // The hypothesis at index 1 is the first row of the second commit, so it belongs to the second
    // event.
    EXPECT_EQ(hypotheses[1].at("EventID").text(), all[1].at("EventID").text());
    EXPECT_EQ(all.back().at("DiagnosisID").text(), "jo01_02");
    EXPECT_EQ(app().run.episode.diagnosisStateId, "jo01_02");
}

TEST_F(Diagnosis, ThreeRowsWriteThreeHypothesesAndOneStateAndTheMirror) {
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[0]);
        form.hsbBelief[0].setValue(40);
        form.cmdAdd[0].click();
        pick(form, 1, names()[1]);
        form.hsbBelief[1].setValue(60);
        form.cmdAdd[1].click();
        pick(form, 2, names()[2]);
        form.hsbBelief[2].setValue(60);
        form.cmdDiagnose.click();
    });
    const auto rows = t.rows("SELECT * FROM [dataHypotheses] ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u);
    const int beliefs[] = {40, 60, 60};
    for (int i = 0; i < 3; ++i) {
        // [Order] starts at 1, while the row index in the code starts at 0.
        EXPECT_EQ(rows[i].at("Order").integer(), i + 1);
        EXPECT_EQ(rows[i].at("Total").integer(), 3);
        EXPECT_EQ(rows[i].at("Guess").text(), names()[i]);
        EXPECT_EQ(rows[i].at("Belief").integer(), beliefs[i]);
    }
    const auto states = t.rows("SELECT * FROM [dataHypothesisState]");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].at("H1").integer(), 40);
    EXPECT_EQ(states[0].at("H3").integer(), 60);
    // A row not in use is stored as null, which keeps it apart from a belief of 0.
    EXPECT_TRUE(states[0].at("H4").isNull());
    // Ties: the first of the tied rows is the guess.
    const std::string summary = names()[1] + " 60%,  " + names()[2] + " 60%";
    EXPECT_EQ(main().lblCurrentHypothesis.caption(), summary);
    EXPECT_EQ(patient().diagnosis, summary);
    // The summary lists both diseases tied at 60, but the guess is a single row. Its index of 1
    // counts from 0, whereas the event's position 02 counts from 1.
    EXPECT_EQ(app().model.diagnosis.guessRow, 1);
    EXPECT_EQ(app().model.diagnosis.guessDisease, 1);
    EXPECT_EQ(app().model.diagnosis.guessBelief, 60);
    EXPECT_EQ(events()[0].at("Input").text(), "HypothesisPosition02");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(main().fraHypothesis[i].visible());
        EXPECT_EQ(main().lblHypothesis[i].caption(), names()[i]);
        EXPECT_EQ(main().hsbBelief[i].value(), beliefs[i]);
    }
    EXPECT_EQ(main().lblBelief[0].caption(), "0.40");
    // The main window mirrors the three committed rows and keeps the fourth hidden.
    EXPECT_FALSE(main().fraHypothesis[3].visible());
}

TEST_F(Diagnosis, NormalizeRecordsTheRescaledBeliefs) {
    setOptions("[Normalize] = 1");
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[0]);
        form.hsbBelief[0].setValue(30);
        form.cmdAdd[0].click();
        pick(form, 1, names()[1]);
        form.hsbBelief[1].setValue(30);
        form.cmdTests.click();
        // 30 of 60 is 50, so the commit rescales the meters on the screen as well, and the stored
        // state and the main window agree with them.
        EXPECT_EQ(meters(form), (std::vector<int>{50, 50}));
    });
    const auto state = t.rows("SELECT * FROM [dataHypothesisState]");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].at("H1").integer(), 50);
    EXPECT_EQ(state[0].at("H2").integer(), 50);
    EXPECT_EQ(main().lblBelief[1].caption(), "0.50");
}

TEST_F(Diagnosis, WithoutTreatmentsTheDiagnosisEndsTheEpisode) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "right" : "wrong");
        EpisodeRun r;
        r.setOptions("[DoTreatments] = 0");
        r.start();
        const auto& diseases = r.app().model.disease.diseaseNames;
        const int actual = r.app().model.patient.currentDisease;
        // The remainder wraps round, so the wrong guess is a valid disease even when the actual
        // one is last in the list.
        const std::string guess = diseases[right ? actual : (actual + 1) % diseases.size()];
        // Queued directly on this run, because open() would act on the fixture's own run, which is
        // not started here.
        r.t.host.onModal("frmDiagnosis", [&](ui::Form& f) {
            auto& form = static_cast<frmDiagnosis&>(f);
            EXPECT_EQ(form.cmdDiagnose.caption(), "Finish Diagnosis");
            pick(form, 0, guess);
            form.cmdDiagnose.click();
        });
        r.main().cmdDiagnosis.click();
        EXPECT_EQ(r.patient().status, right ? "Diagnosed Right" : "Diagnosed Wrong");
        EXPECT_EQ(r.app().run.episode.patientSaved, right);
        EXPECT_TRUE(r.main().cmdNextPatient.visible());
        ASSERT_FALSE(r.t.host.shown.empty());
        EXPECT_EQ(r.t.host.shown.back().prompt,
                  right ? "Diagnosis was correct" : "Diagnosis was incorrect");
        EXPECT_EQ(r.t.host.shown.back().title, "Results");
        const auto trial = r.trials();
        EXPECT_EQ(trial.back().at("Result").text(), r.patient().status);
        EXPECT_EQ(trial.back().at("Diagnoses").integer(), 1);
        // The meter was not moved from its start at 1, hence the 1% in the recorded guess.
        EXPECT_EQ(trial.back().at("Guess").text(), guess + " 1%");
        // [Saved] is null after a wrong diagnosis and filled after a right one.
        EXPECT_EQ(trial.back().at("Saved").isNull(), !right);
    }
}

TEST_F(Diagnosis, AllDiseasesEpisodesStartWithStateZero) {
    for (bool baseRates : {true, false}) {
        SCOPED_TRACE(baseRates ? "base rates" : "zeros");
        EpisodeRun r;
        r.setOptions(std::string("[DiagnoseAllDiseases] = 1, [InitToBaseRates] = ") +
                     (baseRates ? "1" : "0"));
        r.start();
        // The state is written at the start, before the screen has been opened; number 00 keeps it
        // apart from the commits, which count from 01.
        const auto states = r.t.rows("SELECT * FROM [dataHypothesisState]");
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].at("StateID").text(), "jo01_00");
        const auto& rates = r.app().model.disease.currentBaseRates().rates;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(states[0].at("H" + std::to_string(i + 1)).integer(),
                      baseRates ? rates.at(i) : 0);
        // The screen's meters start where state _00 says.
        frmDiagnosis& form = r.app().diagnosisScreen();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(form.hsbBelief[i].value(), baseRates ? rates.at(i) : 0);
    }
    // An episode with freely added rows has no judgment at its start, so no state is stored before
    // a commit.
    EpisodeRun plain;
    plain.start();
    EXPECT_TRUE(plain.t.rows("SELECT * FROM [dataHypothesisState]").empty());
}

TEST_F(Diagnosis, AnEpisodeEndingWhileTheScreenIsOpenHidesIt) {
    // With rate 1 and length 1 the time is up after 60 ticks, so the 200 fired below go well past
    // the end.
    setClock(1, 1);
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[0]);
        form.cmdAdd[0].click();
        fireClock(200);  // the episode's time runs out behind the screen
        EXPECT_FALSE(form.visible());
        EXPECT_EQ(patient().status, "Time End");
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(form.fraHypothesis[i].enabled());
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(form.cmdAdd[i].visible());
        // Commit and Cancel after the end only hide the screen (Cancel's button is hidden
        // before a first commit, so its handler is called here).
        form.show();
        // The episode is over, so this click must record nothing, although the first row holds a
        // listed disease; the checks after open() confirm it.
        form.cmdTests.click();
        EXPECT_FALSE(form.visible());
        form.show();
        app().model.diagnosis.cmdCancel_Click();
        EXPECT_FALSE(form.visible());
    });
    EXPECT_EQ(app().run.episode.diagnosisCount, 0);
    EXPECT_TRUE(t.rows("SELECT * FROM [dataHypotheses]").empty());
}

TEST_F(Diagnosis, StopTimeHoldsTheClockWhileTheScreenIsOpen) {
    setOptions("[TimeStopDiagnosis] = 1");
    start();
    // Left by a commit, then by Cancel: either way the clock goes on.
    for (ui::Button frmDiagnosis::*leave : {&frmDiagnosis::cmdTests, &frmDiagnosis::cmdCancel}) {
        open([&](frmDiagnosis& form) {
            // The timers are read inside the handler, the only moment at which the screen is open.
            EXPECT_FALSE(main().tmrClock.enabled());
            EXPECT_FALSE(main().tmrHealth.enabled());
            EXPECT_FALSE(main().tmrHealthMonitor.enabled());
            pick(form, 0, names()[0]);
            (form.*leave).click();
        });
        EXPECT_FALSE(screen().visible());
        EXPECT_TRUE(main().tmrClock.enabled());
        EXPECT_TRUE(main().tmrHealth.enabled());
    }
}

TEST_F(Diagnosis, AForcedDiagnosisCannotBeCancelled) {
    start();
    // This first commit matters: without it Cancel would be hidden anyway, and the check below
    // would prove nothing about the forced opening.
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[0]);
        form.cmdTests.click();
    });
    // Queued without open(), since the timer opens the screen this time and not the button.
    t.host.onModal("frmDiagnosis", [&](ui::Form& f) {
        auto& form = static_cast<frmDiagnosis&>(f);
        EXPECT_FALSE(form.cmdCancel.visible());
        form.cmdDiagnose.click();
    });
    main().tmrForceDiagnosisAfterTest.setEnabled(true);
    main().tmrForceDiagnosisAfterTest.fire();
    EXPECT_EQ(t.host.modalShown.back(), "frmDiagnosis");
    EXPECT_TRUE(screen().cmdCancel.visible()) << "the commit shows it again";
    app().hideReturnToTests();
    EXPECT_FALSE(screen().cmdTests.visible());
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// "View Normalized Beliefs" shows the screen as the last commit left it, beside the main
// window and only once.
TEST_F(Diagnosis, ViewNormalizedBeliefsShowsTheCommittedScreenBesideTheMainWindow) {
    setOptions("[ShowNormalize] = 1");
    start();
    open([&](frmDiagnosis& form) {
        pick(form, 0, names()[1]);
        form.cmdTests.click();
    });
    endWith("Time End");
    // Counted relative to this point, so other windows shown earlier do not matter.
    const auto shownBefore = t.host.modelessShown.size();
    main().cmdViewNorm.click();
    ASSERT_EQ(t.host.modelessShown.size(), shownBefore + 1);
    EXPECT_EQ(t.host.modelessShown.back(), "frmDiagnosis");
    frmDiagnosis& screen = app().diagnosisScreen();
    EXPECT_TRUE(screen.visible());
    EXPECT_EQ(screen.cboHypothesis[0].text(), names()[1]);
    // The screen is already visible, so a second click must not show it again.
    main().cmdViewNorm.click();
    EXPECT_EQ(t.host.modelessShown.size(), shownBefore + 1);
}

// With the score on normalized beliefs the commit did not normalize, "View Normalized Beliefs"
// shows the committed meters normalized, as the score took them, even when the episode ended
// while a meter had been moved and not committed. Without it, the recorded belief is the same.
TEST_F(Diagnosis, ViewNormalizedBeliefsShowsTheMetersTheScoreNormalized) {
    for (bool useNormalize : {true, false}) {
        EpisodeRun r;
        // to_string turns the bool into "1" or "0", which fits the option's assignment.
        r.setOptions("[UseNormalizeScore] = " + std::to_string(useNormalize) +
                     ", [Normalize] = 0, [ShowNormalize] = 1");
        r.start();
        const std::string actual =
            r.app().model.disease.diseaseNames.at(r.app().model.patient.currentDisease);
        const std::string other =
            r.app().model.disease.diseaseNames.at((r.app().model.patient.currentDisease + 1) % 4);
        r.t.host.onModal("frmDiagnosis", [&](ui::Form& form) {
            auto& f = static_cast<frmDiagnosis&>(form);
            pick(f, 0, actual);
            f.hsbBelief[0].setValue(30);
            f.cmdAdd[0].click();
            pick(f, 1, other);
            f.hsbBelief[1].setValue(30);
            f.cmdTests.click();
        });
        r.main().cmdDiagnosis.click();
        r.t.host.onModal("frmDiagnosis", [&](ui::Form& form) {
            // The meter is moved to 90 and the episode ends inside the handler, so this value is
            // left on the screen without a commit.
            static_cast<frmDiagnosis&>(form).hsbBelief[0].setValue(90);
            r.endWith("Time End");
        });
        r.main().cmdChange.click();
        r.main().cmdViewNorm.click();
        frmDiagnosis& screen = r.app().diagnosisScreen();
        ASSERT_TRUE(screen.visible()) << useNormalize;
        // The trial records the committed 0.30, neither the moved 0.90 nor the normalized 0.50,
        // under both settings.
        EXPECT_EQ(r.trials().at(0).at("DiseaseBelief").text(), "0.30") << useNormalize;
        if (!useNormalize) continue;
        for (int i = 0; i < 2; ++i) {
            // 50 is 30 of 60, taken from the committed meters; with the uncommitted 90 the first
            // would be 90 of 120, or 75.
            EXPECT_EQ(screen.hsbBelief[i].value(), 50) << i;
            EXPECT_EQ(screen.lblBelief[i].caption(), "0.50") << i;
        }
        EXPECT_EQ(r.main().lblDiseaseNormalized.caption(), "0.50");
    }
}

}  // namespace
}  // namespace orvex
