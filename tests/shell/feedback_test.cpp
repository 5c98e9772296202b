// The screen around an episode: the reset when a patient is presented and the feedback and score
// frames when the episode ends, on the demo's Clinic (options 2, 25 and 50).
#include <gtest/gtest.h>

#include "shell/episode_run.h"
#include "support/hypotheses.h"

namespace orvex {
namespace {

using testing::commitHypotheses;
using testing::EpisodeRun;
using testing::Row;

// Fixture whose helpers read the patient now in the model, so after Next Patient they describe the
// new patient and no longer the one whose episode ended. Tests that try several settings build a
// local EpisodeRun for each, because the options are read at login and one case must not inherit
// the score or trial rows of another. In those tests the fixture's own run is never started.
struct Feedback : ::testing::Test, EpisodeRun {
    std::string actualName() {
        return app().model.disease.diseaseNames.at(app().model.patient.currentDisease);
    }
    // A disease sure to differ from the actual one: the next index, wrapping from 3 back to 0. It
    // relies on the demo content having four diseases; with fewer, at() could throw.
    std::string otherName() {
        return app().model.disease.diseaseNames.at((app().model.patient.currentDisease + 1) % 4);
    }
    // Chance of the disease given the symptom pattern of the current patient, at full precision.
    // Expected scores don't use it directly but go through posteriorText.
    double posterior(int disease) {
        return app().model.likely.posteriorTable.posterior(
            static_cast<std::size_t>(app().model.patient.symptomPattern), disease);
    }
    // The chance as the panel prints it. Expected differences are computed from this two-decimal
    // text read back as a number, so a chance of 0.8349 counts as 0.83 in the penalty too.
    std::string posteriorText(int disease) { return fixed(posterior(disease), 2); }
};

TEST_F(Feedback, ResetCaptionsTheWindowAndWritesTheFormulaFromTheOptions) {
    // The options have to be stored before start(), which logs in and loads them. The three values
    // differ from the demo's 2, 25 and 50, so captions left at the demo's values would fail.
    setOptions("[HealAward] = 3, [TestCost] = 10, [MaxBeliefCost] = 40");
    // An earlier record for the same subject: the login goes on from it, with trial 3 in the
    // window's caption and 2000 as the score.
    t.execute("INSERT INTO [dataTrial] ([Subject], [Trial], [Score]) VALUES ('smith', 2, 2000)");
    start("smith");
    EXPECT_EQ(main().caption(), "Medical Task with Doctor smith on Patient ID #3");
    EXPECT_EQ(main().lblHealthFactor.caption(), "x 3 =");
    EXPECT_EQ(main().lblTestFactor.caption(), "x -10");
    // The two escaped bytes are the UTF-8 form of the superscript two. The bracket after them also
    // ends the hex escape, which would otherwise take in a following hex digit.
    EXPECT_EQ(main().tagPenaltyCalc.caption(), "40 - [40 * (1- diff) \xC2\xB2]");
    EXPECT_EQ(main().lblScore.caption(), "2000");
    EXPECT_EQ(main().lblCurrentHypothesis.caption(), "No Hypothesis Made");
    // The element type is spelled out because the list mixes pointers to different control
    // classes, from which no common type could be deduced.
    for (const ui::Control* hidden : std::initializer_list<const ui::Control*>{
             &main().fraScore, &main().fraFeedback, &main().fraTreatment, &main().cmdNextPatient,
             &main().fraHypothesis[0], &main().fraHypothesis[3]})
        EXPECT_FALSE(hidden->visible()) << hidden->name();
    // The symptom list and its frame stand at full height while no feedback is shown. At the end
    // of an episode they shrink to 2400 and 3615, as the next test checks.
    EXPECT_EQ(main().lstSymptoms.height(), 5130);
    EXPECT_EQ(main().fraSymptoms.height(), 6375);
    EXPECT_EQ(main().tabOrvex.tab(), 0);
}

TEST_F(Feedback, ASavedEpisodeIsComparedAndScoredOnTheTwoFrames) {
    start();
    // The score is put in by hand, so the number in the run and the label on the window are set
    // together to agree.
    app().run.currentScore = 2000;
    main().lblScore.setCaption("2000");
    const int actual = app().model.patient.currentDisease;
    // The wrong disease gets the higher meter and becomes the guess. Guess and actual disease then
    // have different names and beliefs, so a label or field filled from the wrong one of the two
    // shows up.
    commitHypotheses(app(), {{otherName(), 60}, {actualName(), 40}});
    app().run.episode.testCount = 3;
    // Health is held in tenths: 755 is 75.5, and at an award of 2 per point it earns 151. The
    // label carries the same health as text, trailing space included, and that text reappears in
    // lblEndHealth.
    app().model.health.healthTenths = 755;
    main().lblHealth.setCaption("75.5 ");
    app().run.episode.patientSaved = true;
    endWith("Saved");

    const int other = (actual + 1) % 4;
    // The penalty grows with the distance between the belief in the actual disease and its chance.
    // With a chance of 0.90 the difference is 0.50 and the penalty 50 - 50 * 0.25 = 37.5.
    const double diff = std::abs(0.40 - leadingNumber(posteriorText(actual)));
    const double penalty = 50 - 50 * ((1 - diff) * (1 - diff));
    EXPECT_EQ(main().lblFinalDiagnosis.caption(), otherName() + " 60%");
    EXPECT_EQ(main().lblAnswer.caption(), actualName());
    EXPECT_EQ(main().lblDiagnosisBelief.caption(), "0.60");
    EXPECT_EQ(main().lblDiseaseBelief.caption(), "0.40");
    EXPECT_EQ(main().lblDiagChance.caption(), posteriorText(other));
    EXPECT_EQ(main().lblDiseaseChance.caption(), posteriorText(actual));
    EXPECT_EQ(main().lblDiff.caption(), plainNumber(diff));
    EXPECT_EQ(main().lblDiffScore.caption(), fixed(diff, 2));
    EXPECT_EQ(main().lblPenalty.caption(), std::to_string(roundHalfAway(penalty)));
    EXPECT_EQ(main().lblPenaltyCalc.caption(), main().lblPenalty.caption());
    EXPECT_EQ(main().lblPrevious.caption(), "2000");
    EXPECT_EQ(main().lblEndHealth.caption(), "75.5 ");
    EXPECT_EQ(main().lblHealthScore.caption(), "151");
    EXPECT_EQ(main().lblTestCount.caption(), "3");
    EXPECT_EQ(main().lblTestScore.caption(), "-75");
    // Two roundings are at work. The score rounds 2000 less the penalty half to even, the change
    // label rounds the penalty alone half away from zero. With a penalty of 37.5 the score is 1962
    // + 151 - 75 = 2038, and the change is -75 - 38 + 151 = 38. Keep the two expressions apart.
    const std::int64_t score = roundHalfEven(2000 - penalty) + 151 - 75;
    EXPECT_EQ(main().lblScoreChange.caption(), std::to_string(-75 - roundHalfAway(penalty) + 151));
    EXPECT_EQ(main().lblNewScore.caption(), std::to_string(score));
    EXPECT_EQ(app().run.currentScore, score);
    EXPECT_EQ(options().txtInitScore.text(), std::to_string(score));
    for (const ui::Control* shown : std::initializer_list<const ui::Control*>{
             &main().fraScore, &main().fraFeedback, &main().tagRemain, &main().lblEndHealth,
             &main().lblHealthFactor, &main().lblHealthScore, &main().tagTestScore,
             &main().lblTestCount, &main().lblTestFactor, &main().lblTestScore,
             &main().lblFirstEqual, &main().cmdNextPatient})
        EXPECT_TRUE(shown->visible()) << shown->name();
    EXPECT_EQ(main().lstSymptoms.height(), 2400);
    EXPECT_EQ(main().fraSymptoms.height(), 3615);

    const auto row = trials().at(0);
    EXPECT_EQ(row.at("Guess").text(), otherName() + " 60%");
    EXPECT_EQ(row.at("GuessBelief").text(), "0.60");
    EXPECT_EQ(row.at("DiseaseBelief").text(), "0.40");
    EXPECT_EQ(row.at("pGuess").text(), posteriorText(other));
    EXPECT_EQ(row.at("pDisease").text(), posteriorText(actual));
    // The row stores the penalty unrounded, while the panel shows it as a whole number; hence the
    // comparison of doubles here.
    EXPECT_DOUBLE_EQ(row.at("Penalty").number(), penalty);
    EXPECT_EQ(row.at("Score").integer(), score);
}

TEST_F(Feedback, EveryOptionShowsOrHidesItsRows) {
    // Each option's box with the controls it shows.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"chkDiseaseProbability", {"lblDiagChance", "lblDiseaseChance", "tagDiseaseProbability"}},
        {"chkUseNormalize", {"lblDiagNormalized", "lblDiseaseNormalized", "tagNormalized"}},
        {"chkShowNormalize", {"cmdViewNorm"}},
        {"chkBestTreatment", {"lblBestTreatment"}},
        {"chkRisk", {"lblYourHurt", "lblActualHurt", "tagTreatmentHurt"}},
        {"chkFeedbackTests", {"lblTestResults", "tagTestResults", "lblAllTests"}},
        {"chkFeedbackSymptom", {"lblEndSvD", "lblSymptomology"}},
    };
    // Seven boxes, both ways, make fourteen separate runs. The box is set after start(), since the
    // login loads the stored options, and before endWith(), which fills and shows the frames.
    for (const auto& [box, controls] : cases)
        for (int on : {1, 0}) {
            EpisodeRun r;
            r.start();
            // The cast gives null both for a name that isn't found and for a control that isn't a
            // check box; the assertion then stops the test before the pointer is used.
            auto* check = dynamic_cast<ui::CheckBox*>(r.options().find(box));
            ASSERT_NE(check, nullptr) << box;
            check->setValue(on);
            r.endWith("Time End");
            for (const std::string& name : controls) {
                ASSERT_NE(r.main().find(name), nullptr) << name;
                EXPECT_EQ(r.main().find(name)->visible(), on == 1)
                    << box << " " << on << " " << name;
            }
        }
}

TEST_F(Feedback, TheTreatmentRowIsCaptionedByTheTreatmentMode) {
    for (int one : {1, 0}) {
        EpisodeRun r;
        r.start();
        // Set after the login, so the case doesn't depend on the mode stored for the scenario.
        r.options().chkOneTreatment.setValue(one);
        r.endWith("Time End");
        EXPECT_EQ(r.main().tagTreatment.caption(), one ? "Treatment:" : "Last Treatment:");
    }
}

TEST_F(Feedback, NormalizedScoringUsesTheNormalizedBeliefAndPointsTheLinesAtItsRow) {
    for (bool useNormalize : {true, false}) {
        EpisodeRun r;
        r.start();
        r.options().chkUseNormalize.setValue(useNormalize);
        // With this off the meters stay at 40 and 40 instead of being brought to a sum of 100. The
        // raw belief 0.40 and the normalized 40 / 80 = 0.50 then differ, and the test can tell
        // which of them was scored.
        r.options().chkNormalize.setValue(0);
        r.app().run.currentScore = 1000;
        const int actual = r.app().model.patient.currentDisease;
        const std::string name = r.app().model.disease.diseaseNames.at(actual);
        const std::string other = r.app().model.disease.diseaseNames.at((actual + 1) % 4);
        commitHypotheses(r.app(), {{name, 40}, {other, 40}});
        r.endWith("Time End");
        const double p = leadingNumber(fixed(r.app().model.likely.posteriorTable.posterior(
                                                 r.app().model.patient.symptomPattern, actual),
                                             2));
        // At a tie the first row is the guess: its disease's chance is the one shown beside it.
        EXPECT_EQ(r.main().lblFinalDiagnosis.caption(), name + " 40%,  " + other + " 40%");
        EXPECT_EQ(r.main().lblDiagChance.caption(), fixed(p, 2));
        // With a chance of 0.90, say, the difference is 0.40 when scoring the normalized belief
        // and 0.50 when scoring the raw one. The raw belief is still shown and recorded as 0.40 in
        // both cases.
        const double belief = useNormalize ? 0.50 : 0.40;
        const double diff = std::abs(belief - p);
        EXPECT_EQ(r.main().lblDiff.caption(), plainNumber(diff)) << useNormalize;
        EXPECT_EQ(r.main().lblDiseaseBelief.caption(), "0.40") << useNormalize;
        if (useNormalize) {
            EXPECT_EQ(r.main().lblDiseaseNormalized.caption(), "0.50");
            EXPECT_EQ(r.main().lblDiagNormalized.caption(), "0.50");
        }
        // Line1 ends at the height where Line2 runs level, so the three coordinates must change
        // together or the lines come apart.
        const int y = useNormalize ? 2160 : 1800;
        EXPECT_EQ(r.main().Line1.y2(), y) << useNormalize;
        EXPECT_EQ(r.main().Line2.y1(), y) << useNormalize;
        EXPECT_EQ(r.main().Line2.y2(), y) << useNormalize;
        EXPECT_EQ(r.trials().at(0).at("DiseaseBelief").text(), "0.40") << useNormalize;
    }
}

TEST_F(Feedback, NoHealthAwardForDeathOrTimeEndAndNoTestCostAtZero) {
    for (const char* ending : {"Dead", "Time End"}) {
        EpisodeRun r;
        r.start();
        // Only the price of a test is zero here. Four tests and a health of 90 are set so that the
        // rows are hidden because of the ending and the price, not because there was nothing to
        // count.
        r.options().txtTestCost.setText("0");
        r.app().run.episode.testCount = 4;
        r.app().model.health.healthTenths = 900;
        r.endWith(ending);
        for (const ui::Control* hidden : std::initializer_list<const ui::Control*>{
                 &r.main().tagRemain, &r.main().lblEndHealth, &r.main().lblHealthFactor,
                 &r.main().lblHealthScore, &r.main().tagTestScore, &r.main().lblTestCount,
                 &r.main().lblTestFactor, &r.main().lblTestScore, &r.main().lblFirstEqual})
            EXPECT_FALSE(hidden->visible()) << ending << " " << hidden->name();
        // With neither award nor test cost, the change is the penalty alone, written with a minus
        // sign.
        EXPECT_EQ(r.main().lblScoreChange.caption(), "-" + r.main().lblPenalty.caption()) << ending;
        EXPECT_TRUE(r.trials().at(0).at("Saved").isNull()) << ending;
    }
}

TEST_F(Feedback, TestResultsColumnListsEveryTestsStateAfterAnEmptyLine) {
    start();
    options().chkFeedbackTests.setValue(1);
    endWith("Time End");
    // Besides the empty first line, the last state also ends in a line break, so the text compared
    // has one more break than there are symptom rows.
    std::string expected = "\r\n";
    for (int i = 0; i < app().model.disease.symptomRowCount; ++i)
        expected += app().model.patient.patientSymptoms.at(i).state + "\r\n";
    EXPECT_EQ(main().lblTestResults.caption(), expected);
    EXPECT_EQ(main().lblAllTests.caption().substr(0, main().optTest[0].caption().size()),
              main().optTest[0].caption());
}

TEST_F(Feedback, AnEpisodeWithoutCommitOrPrescriptionShowsAndRecordsNoneOfAnEarlierOne) {
    start();
    options().chkBestTreatment.setValue(1);
    options().chkRisk.setValue(1);
    commitHypotheses(app(), {{actualName(), 70}, {otherName(), 30}});
    // prescribeTreatment() takes the treatment from the text of this box, so the box has to be set
    // first.
    main().cboTreatment.setText(app().model.treatments.treatments.at(1).name);
    app().model.treatments.prescribeTreatment();
    endWith("Dead");
    // Makes sure the first episode really left a treatment on the panel; otherwise the empty
    // labels expected later would prove nothing.
    ASSERT_FALSE(main().lblYourTreatment.caption().empty());

    // The next patient: nothing committed, nothing prescribed, best treatment not shown, and an
    // earlier presentation's diagnosis left in the record.
    main().cmdNextPatient.click();
    // Turning the option off hides the best treatment but doesn't empty it: the caption is still
    // filled, and the trial row still records the name and its chances.
    options().chkBestTreatment.setValue(0);
    // A leftover diagnosis is planted in the patient's record. The guess must come from what was
    // committed in this episode, so both panel and row have to say "None" regardless.
    patient().diagnosis = "Influenza 90%";
    endWith("Time End");
    EXPECT_EQ(main().lblFinalDiagnosis.caption(), "None");
    for (const ui::Label* label :
         {&main().lblDiagnosisBelief, &main().lblDiagChance, &main().lblYourTreatment,
          &main().lblYourHeal, &main().lblYourHurt})
        EXPECT_EQ(label->caption(), "") << label->name();
    // A bare "0" means that no hypothesis row names the disease. A row that names it with its
    // meter at zero reads "0.00" instead, as the last test shows.
    EXPECT_EQ(main().lblDiseaseBelief.caption(), "0");
    const auto& best = app().model.treatments.treatments.at(patient().bestTreatmentIndex);
    EXPECT_EQ(main().lblBestTreatment.caption(), best.name);
    EXPECT_FALSE(main().lblBestTreatment.visible());
    const auto d = static_cast<std::size_t>(app().model.patient.currentDisease);
    EXPECT_EQ(main().lblActualHeal.caption(), percentAsProbability(best.help.at(d)));
    EXPECT_EQ(main().lblActualHurt.caption(), percentAsProbability(best.hurt.at(d)));

    const auto row = trials().at(1);
    EXPECT_EQ(row.at("Guess").text(), "None");
    for (const char* field : {"GuessBelief", "pGuess", "LastTreatment", "pLastHeal", "pLastHarm"})
        EXPECT_EQ(row.at(field).text(), "") << field;
    EXPECT_EQ(row.at("DiseaseBelief").text(), "0");
    EXPECT_EQ(row.at("CorrectTreatment").text(), best.name);
    EXPECT_EQ(row.at("pCorrectHeal").text(), percentAsProbability(best.help.at(d)));
}

// The panel and the trial row take their texts from one value: every comparison label shows
// what its field stores, for the episode and for the moderator's extra trial after it.
TEST_F(Feedback, EachComparisonLabelShowsWhatItsTrialFieldStores) {
    start();
    options().chkRisk.setValue(1);
    commitHypotheses(app(), {{otherName(), 60}, {actualName(), 40}});
    const auto& treatments = app().model.treatments.treatments;
    main().cboTreatment.setText(treatments.at(1).name);
    app().model.treatments.prescribeTreatment();
    endWith("Dead");
    // The handler is registered before the key press because the options form opens, and is
    // answered, while the key is being handled.
    t.host.onModal("frmOptions", [&](ui::Form&) { options().cmdStart.click(); });
    int key = 'o';
    main().cmdNextPatient.keyPress(key);

    const std::pair<const ui::Label*, const char*> fields[] = {
        {&main().lblFinalDiagnosis, "Guess"},           {&main().lblDiagnosisBelief, "GuessBelief"},
        {&main().lblDiseaseBelief, "DiseaseBelief"},    {&main().lblDiagChance, "pGuess"},
        {&main().lblDiseaseChance, "pDisease"},         {&main().lblYourTreatment, "LastTreatment"},
        {&main().lblBestTreatment, "CorrectTreatment"}, {&main().lblYourHeal, "pLastHeal"},
        {&main().lblActualHeal, "pCorrectHeal"},        {&main().lblYourHurt, "pLastHarm"},
        {&main().lblActualHurt, "pCorrectHarm"}};
    const auto rows = trials();
    ASSERT_EQ(rows.size(), 3u);  // the episode, the extra trial, the next episode started
    // Both rows are compared with the same labels, read after the third trial has begun. The extra
    // trial must therefore repeat the ended episode's values, and starting the next patient must
    // leave the captions as they are. The third row belongs to the episode just started and is
    // left out.
    for (std::size_t trial = 0; trial < 2; ++trial)
        for (const auto& [label, field] : fields)
            EXPECT_EQ(rows[trial].at(field).text(), label->caption()) << field << " " << trial;
    EXPECT_EQ(main().lblDiagnosisBelief.caption(), "0.60");
    EXPECT_EQ(main().lblDiseaseBelief.caption(), "0.40");
    EXPECT_EQ(main().lblYourTreatment.caption(), treatments.at(1).name);
}

TEST_F(Feedback, APrescriptionIsNamedByWhatWasPrescribedNotByALaterChoiceInTheList) {
    start();
    const auto& treatments = app().model.treatments.treatments;
    main().cboTreatment.setText(treatments.at(2).name);
    app().model.treatments.prescribeTreatment();
    // The box now says something other than the prescription. Reading it at the end of the episode
    // would name treatment 0 and take its chances instead of those of treatment 2.
    main().cboTreatment.setText(treatments.at(0).name);  // chosen, never prescribed
    endWith("Time End");
    const auto d = static_cast<std::size_t>(app().model.patient.currentDisease);
    EXPECT_EQ(main().lblYourTreatment.caption(), treatments.at(2).name);
    EXPECT_EQ(main().lblYourHeal.caption(), percentAsProbability(treatments.at(2).help.at(d)));
    EXPECT_EQ(trials().at(0).at("LastTreatment").text(), treatments.at(2).name);
}

TEST_F(Feedback, AnAbortedEpisodeCostsItsTestsAndLeavesNoPenaltyToTheNext) {
    start();
    app().run.currentScore = 1500;
    main().lblScore.setCaption("1500");
    // Full belief in a wrong disease leaves none for the actual one, so the difference is the
    // whole chance of the actual disease. The assertion below confirms that a penalty other than
    // zero came of it, without which the zeros expected after the abort would mean little.
    commitHypotheses(app(), {{otherName(), 100}});
    endWith("Time End");  // a real penalty on the panel
    ASSERT_NE(main().lblPenalty.caption(), "0");

    main().cmdNextPatient.click();
    // Read after the next patient is presented, so it already includes the first episode's
    // penalty. The abort may take off only two tests at 25, which is 50.
    const std::int32_t before = app().run.currentScore;
    app().run.episode.testCount = 2;
    // The answer to the question and the handler for the options form must both be waiting before
    // the key press, which uses them up.
    t.host.answers.push_back(ui::Answer::Yes);
    t.host.onModal("frmOptions", [this](ui::Form&) { options().cmdStart.click(); });
    main().cmdRemove.keyPress('o');  // the moderator aborts; the options come up
    const auto rows = trials();
    const auto& aborted = rows.at(1);
    EXPECT_EQ(aborted.at("Result").text(), "Aborted by Options");
    EXPECT_EQ(aborted.at("Penalty").number(), 0);
    EXPECT_EQ(aborted.at("Score").integer(), before - 50);
    EXPECT_EQ(main().lblPenalty.caption(), "0");
    EXPECT_EQ(main().lblPenaltyCalc.caption(), "0");
    EXPECT_EQ(main().lblDiff.caption(), "");
    EXPECT_EQ(main().lblDiffScore.caption(), "");
}

// At the limits the options take, a saved patient at health 100 and a score near a billion: the
// stored score and every label of the panel follow the one arithmetic, nothing wrapped.
TEST_F(Feedback, AtTheLimitsOfTheOptionsTheScoreAndThePanelKeepTheArithmetic) {
    // At full health an award of 327 earns 32700, just under the largest signed 16-bit number,
    // 32767. The score ends a little above a billion, which still fits 32 bits.
    setOptions("[HealAward] = 327, [InitScore] = 999999000, [MaxBeliefCost] = 50, [TestCost] = 25");
    start();
    app().run.episode.testCount = 2;
    app().model.health.healthTenths = 1000;
    main().lblHealth.setCaption("100.0 ");
    endWith("Saved");

    const double p = leadingNumber(posteriorText(app().model.patient.currentDisease));
    // The belief is 0, so the difference is the chance p itself. With p = 0.50 the penalty is
    // 37.5, the score 999998962 + 32700 - 50 = 1000031612 and the change -50 - 38 + 32700 = 32612,
    // which leads from the previous score to the same total.
    const double penalty = 50 - 50 * (1 - p) * (1 - p);  // no hypothesis names the disease
    const std::int64_t score = roundHalfEven(999'999'000 - penalty) + 32'700 - 50;
    const std::int64_t change = -50 - roundHalfAway(penalty) + 32'700;
    EXPECT_EQ(main().lblPrevious.caption(), "999999000");
    EXPECT_EQ(main().lblHealthScore.caption(), "32700");
    EXPECT_EQ(main().lblTestScore.caption(), "-50");
    EXPECT_EQ(main().lblScoreChange.caption(), std::to_string(change));
    EXPECT_EQ(main().lblNewScore.caption(), std::to_string(score));
    EXPECT_EQ(trials().at(0).at("Score").integer(), score);
    EXPECT_DOUBLE_EQ(trials().at(0).at("Penalty").number(), penalty);
    // The next episode starts from it, past the range a moderator may type.
    main().cmdNextPatient.click();
    EXPECT_EQ(app().run.currentScore, score);
    // The prompts gathered since the login are still empty, so neither the start-up nor carrying
    // over so large a score brought up a message.
    EXPECT_EQ(prompts(), std::vector<std::string>{});
}

// Every disease judged from the start with the meters at the base rates: an episode ended before
// any commit is scored on the base rates the meters show, and has no guess.
TEST_F(Feedback, AllDiseasesAtTheBaseRatesWithoutACommitScoresTheBaseRates) {
    setOptions("[DiagnoseAllDiseases] = 1, [InitToBaseRates] = 1, [TestCost] = 0");
    start();
    app().run.currentScore = 2000;
    endWith("Time End");
    const int actual = app().model.patient.currentDisease;
    // Base rates are whole percentages, hence the division by 100 below. With a rate of 30 and a
    // chance of 0.80 the difference is 0.50 and the penalty 37.5, shown as 38; the score becomes
    // 1962.
    const int rate = app().model.disease.currentBaseRates().rates.at(actual);
    const double diff = std::abs(rate / 100.0 - leadingNumber(posteriorText(actual)));
    const double penalty = 50 - 50 * (1 - diff) * (1 - diff);
    EXPECT_EQ(main().lblDiseaseBelief.caption(), percentAsProbability(rate));
    EXPECT_EQ(main().lblDiff.caption(), plainNumber(diff));
    EXPECT_EQ(main().lblPenalty.caption(), std::to_string(roundHalfAway(penalty)));
    // The meters count for the belief in the disease although nothing was committed, but a guess
    // needs a commit. The fields about the guess therefore stay empty while those about the
    // disease are filled.
    EXPECT_EQ(main().lblFinalDiagnosis.caption(), "None");
    EXPECT_EQ(main().lblDiagnosisBelief.caption(), "");
    const Row row = trials().at(0);
    EXPECT_DOUBLE_EQ(row.at("Penalty").number(), penalty);
    // The penalty is the only thing taken off: running out of time earns no health award, and
    // tests cost nothing in this setup.
    EXPECT_EQ(row.at("Score").integer(), roundHalfEven(2000 - penalty));
    EXPECT_EQ(row.at("DiseaseBelief").text(), percentAsProbability(rate));
    EXPECT_EQ(row.at("Guess").text(), "None");
    EXPECT_EQ(row.at("GuessBelief").text(), "");
    EXPECT_EQ(row.at("pGuess").text(), "");
    // Without the base rates the meters start at 0, and so does the belief.
    EpisodeRun zero;
    // A second run is needed because the first has already loaded its options; a change to the
    // stored ones takes effect at a login.
    zero.setOptions("[DiagnoseAllDiseases] = 1, [InitToBaseRates] = 0");
    zero.start();
    zero.endWith("Time End");
    EXPECT_EQ(zero.main().lblDiseaseBelief.caption(), "0.00");
}

}  // namespace
}  // namespace orvex
