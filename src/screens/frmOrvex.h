// The main window: everything the participant works with. Its load step (the start-up sequence)
// and the handlers of its timers and buttons are the shell's, which wires them when it loads the
// window.
#pragma once

#include <array>

#include "run/limits.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/host.h"

namespace orvex {

// Creates the controls as public members, whose initialisers pass the form itself and a name, and
// for many a start text or start values. Members are built in the order they stand here, after the
// ui::Form base and before the constructor body, which places the health monitor and hides what
// must not show yet. The window applies no rules of the episode itself: main_groups hands out
// references to these members, and handlers are attached after construction. The window must
// therefore outlive the use of a group taken from it.
class frmOrvex : public ui::Form {
public:
    // Attaches no handlers. App::main() wires the window after this returns and before
    // onFormLoaded is told of it.
    explicit frmOrvex(ui::Host& host);

    // Closing the window ends the program at once.
    void unload();

    using Label = ui::Label;
    using Button = ui::Button;
    using Frame = ui::Frame;
    using Timer = ui::Timer;
    // Plain std::array under a shorter name, so the std::array references in the groups bind to
    // these members directly. Element type and size must match exactly on both sides.
    template <class C, std::size_t N>
    using Array = std::array<C, N>;

    // Status panel.
    Frame fraStatus{*this, "fraStatus"};
    Label lblWelcome{*this, "lblWelcome"};
    Label tagClock{*this, "tagClock", "Time:"};
    // Start text only, like the health and score values below: nothing in this class computes it
    // or reads it back.
    Label lblClock{*this, "lblClock", "01:00"};
    Label tagHealth{*this, "tagHealth", "Health:"};
    Label lblHealth{*this, "lblHealth", "75.0 "};
    Label tagScore{*this, "tagScore", "Score:"};
    Label lblScore{*this, "lblScore", "2000"};

    // Timers, all ticking on the user-interface thread.
    Timer tmrClock{*this, "tmrClock", 1000};
    Timer tmrHealth{*this, "tmrHealth", 30};
    // The one timer here that is given 0. It goes out with the HealthMonitor group, not with
    // StatusDisplay as tmrClock and tmrHealth do.
    Timer tmrHealthMonitor{*this, "tmrHealthMonitor", 0};
    Timer tmrTestMessage{*this, "tmrTestMessage", 3000};
    Timer tmrForceDiagnosisAfterTest{*this, "tmrForceDiagnosisAfterTest", 10};

    // Health monitor (geometry in twips).
    Label lblHealthBorder{*this, "lblHealthBorder", "Health Monitor"};
    // Reference for both sets of scale lines: the constructor sets this geometry first, then reads
    // it back to place them. Top 600 and height 2895 put the bottom at 3495.
    Label lblHealthScreen{*this, "lblHealthScreen"};
    Label lblMonitorX{*this, "lblMonitorX", "Time"};
    Label lblMonitorY{*this, "lblMonitorY", "Health"};
    // The constructor captions indexes 0 to 4 from a list of five, 100 down to 0, so this size and
    // that loop change together.
    Array<Label, 5> lblHealthScale = ui::controlArray<Label, 5>(*this, "lblHealthScale");
    // Line i lies at top + 360 * i + 360, so y runs from 960 for index 0 to 3120 for index 6. Each
    // is a tick from x 8220 to the screen's left edge at 8280.
    Array<ui::Line, 7> linHealthScale = ui::controlArray<ui::Line, 7>(*this, "linHealthScale");
    // The constructor sets only their lengths apart: 360 for index 3, 240 for 1 and 5, 120 for the
    // rest. Index 3 runs from y 3495 up to 3135. All seven leave the constructor at the same x,
    // 8280.
    Array<ui::Line, 7> linTimeScale = ui::controlArray<ui::Line, 7>(*this, "linTimeScale");
    Array<Label, 7> lblX = ui::controlArray<Label, 7>(*this, "lblX", std::string("15:00"));

    ui::TabControl tabOrvex{*this, "tabOrvex", {"Patient", "Tests", "Treatments"}};

    // "Patient" tab.
    Label tagPatient{*this, "tagPatient", "Name:"};
    Label lblPatientName{*this, "lblPatientName"};
    Label tagAge{*this, "tagAge", "Age:"};
    Label lblAge{*this, "lblAge"};
    Label tagGender{*this, "tagGender", "Gender:"};
    Label lblGender{*this, "lblGender"};
    Label tagHeight{*this, "tagHeight", "Height:"};
    Label lblHeight{*this, "lblHeight"};
    Label tagWeight{*this, "tagWeight", "Weight:"};
    Label lblWeight{*this, "lblWeight"};
    ui::Image imgPatient{*this, "imgPatient"};
    Frame fraDescription{*this, "fraDescription", "Description"};
    // Two groups refer to this box, PatientCard and SymptomNotes, so a change made through one is
    // seen through the other.
    ui::TextBox txtIntro{*this, "txtIntro"};
    // Quotes the caption of cmdEvidence, so rewording that button means rewording this text too.
    Label lblHowTo{*this, "lblHowTo",
                   "Highlight text in the paragraph below and press the \"Add Symptom\" button to "
                   "record important symptoms.   To remove notes from Symptom list, select the "
                   "undesired symptoms and press the \"Remove\" button."};
    Button cmdEvidence{*this, "cmdEvidence", "&Add Symptom ==>"};
    Frame fraComments{*this, "fraComments", "Comments/Reasoning"};
    ui::TextBox txtReasoning{*this, "txtReasoning"};
    Button cmdNoteSymptom{*this, "cmdNoteSymptom", "&Take Down Note ==>"};

    // Symptom notes.
    Frame fraSymptoms{*this, "fraSymptoms", "Symptoms"};
    ui::ListBox lstSymptoms{*this, "lstSymptoms"};
    // Goes out with SymptomNotes, but App also sets its onKeyPress after the model has wired the
    // window, which replaces a key handler set there earlier.
    Button cmdRemove{*this, "cmdRemove", "&Remove Selected"};

    // "Tests" tab.
    Frame fraTests{*this, "fraTests", "Tests (One at a Time - Double Click to Issue)"};
    Label lblTestHeader{*this, "lblTestHeader", "Available"};
    Label lblTimeHeader{*this, "lblTimeHeader", "Time (Minutes)"};
    Label lblETAHeader{*this, "lblETAHeader", "ETA of results"};
    Label lblResultsHeader{*this, "lblResultsHeader", "Results"};
    // One test row is spread over five arrays: optTest, lblTestTime, chartETA, lblETA and
    // lblTestResult. Only the index ties them together, and the shared size keeps an index that is
    // valid in one valid in all five.
    Array<ui::OptionButton, maxSymptomRows> optTest =
        ui::controlArray<ui::OptionButton, maxSymptomRows>(*this, "optTest", std::string("tests"));
    Array<Label, maxSymptomRows> lblTestTime =
        ui::controlArray<Label, maxSymptomRows>(*this, "lblTestTime", std::string("30"));
    Array<ui::Chart, maxSymptomRows> chartETA =
        ui::controlArray<ui::Chart, maxSymptomRows>(*this, "chartETA");
    Array<Label, maxSymptomRows> lblETA = ui::controlArray<Label, maxSymptomRows>(*this, "lblETA");
    Array<Label, maxSymptomRows> lblTestResult =
        ui::controlArray<Label, maxSymptomRows>(*this, "lblTestResult");
    Button cmdIssue{*this, "cmdIssue", "Issue"};
    Label lblTestMessage{*this, "lblTestMessage",
                         "Double click available tests to issue. One test at a time."};
    Label lblSvD{*this, "lblSvD"};
    ui::TextBox txtSvD{*this, "txtSvD"};
    Label lblBaseRates{*this, "lblBaseRates"};
    // The name string carries an index that the member name lacks, so code that compares names has
    // to use the string.
    Frame fraDiagnose{*this, "fraDiagnose(1)", "Diagnose"};
    Button cmdDiagnosis{*this, "cmdDiagnosis", "Make Diagnosis"};
    Label tagCurrent{*this, "tagCurrent", "Current Diagnosis"};
    // Declared with the "Tests" tab but handed out with HypothesisPanel, so work on that panel
    // also changes this label.
    Label lblCurrentHypothesis{*this, "lblCurrentHypothesis", "No Hypothesis Made"};

    // "Treatments" tab: the hypothesis panel and the treatments.
    Frame fraIdentification{*this, "fraIdentification", "Disease Hypotheses"};
    Button cmdChange{*this, "cmdChange", "Change Diagnosis"};
    // The constructor disables every row and leaves only index 0 visible. The two states are set
    // separately, for the frame at each index.
    Array<Frame, maxDiseases> fraHypothesis =
        ui::controlArray<Frame, maxDiseases>(*this, "fraHypothesis", std::string("Hypothesis"));
    Array<Label, maxDiseases> lblHypothesis =
        ui::controlArray<Label, maxDiseases>(*this, "lblHypothesis");
    // Runs parallel to fraHypothesis, lblHypothesis and lblBelief by index.
    Array<ui::ScrollBar, maxDiseases> hsbBelief =
        ui::controlArray<ui::ScrollBar, maxDiseases>(*this, "hsbBelief", 0, 100, 0);
    Array<Label, maxDiseases> lblBelief =
        ui::controlArray<Label, maxDiseases>(*this, "lblBelief", std::string("0%"));
    Frame fraTreatment{*this, "fraTreatment", "Treatments (Double click to prescribe)"};
    ui::ComboBox cboTreatment{*this, "cboTreatment", "Choose Treatment..."};
    Button cmdPrescribe{*this, "cmdPrescribe", "Prescribe"};
    ui::ListBox lstTreatments{*this, "lstTreatments"};
    Label lblHelpHeader{*this, "lblHelpHeader", "Probabilities:"};

    // Score frame, shown between episodes.
    Frame fraScore{*this, "fraScore", "Score"};
    Label tagPrevious{*this, "tagPrevious", "Previous Score:"};
    Label lblPrevious{*this, "lblPrevious"};
    Label tagBeliefDiff{*this, "tagBeliefDiff", "Belief Diff:"};
    Label lblDiffScore{*this, "lblDiffScore"};
    Label tagPenaltyScore{*this, "tagPenaltyScore", "Penalty"};
    // Shows the penalty formula: a diff of 0 gives 0, 0.2 gives 50 - 50 * 0.64 = 18, and 1 gives
    // 50. The two escapes are the UTF-8 bytes of the superscript two.
    Label tagPenaltyCalc{*this, "tagPenaltyCalc", "50 - [50 * (1- diff) \xC2\xB2]"};
    // The minus sign is part of this caption, so a penalty of 18 in lblPenaltyCalc reads as -18. A
    // value written there with its own minus would show two.
    Label lblEqual{*this, "lblEqual", " = -"};
    Label lblPenaltyCalc{*this, "lblPenaltyCalc"};
    Label tagTestScore{*this, "tagTestScore", "Tests:"};
    Label lblTestCount{*this, "lblTestCount"};
    // Caption only; this class does no multiplying. Three tests would read as 3 x -25, which is
    // -75.
    Label lblTestFactor{*this, "lblTestFactor", "x -25 "};
    Label lblFirstEqual{*this, "lblFirstEqual"};
    Label lblTestScore{*this, "lblTestScore"};
    Label tagRemain{*this, "tagRemain", "End Health:"};
    Label lblEndHealth{*this, "lblEndHealth"};
    // Also only a caption: an end health of 75 would stand beside a result of 150.
    Label lblHealthFactor{*this, "lblHealthFactor", "x 2 ="};
    Label lblHealthScore{*this, "lblHealthScore"};
    Label tagScoreChange{*this, "tagScoreChange", "Score Change:"};
    Label lblScoreChange{*this, "lblScoreChange"};
    Label tagNewScore{*this, "tagNewScore", "New Score:"};
    Label lblNewScore{*this, "lblNewScore"};
    Button cmdViewNorm{*this, "cmdViewNorm", "View Normalized Beliefs"};

    // Feedback frame, shown between episodes.
    Frame fraFeedback{*this, "fraFeedback", "Feedback"};
    Label tagFinalDiagnosis{*this, "tagFinalDiagnosis", "Your Diagnosis"};
    Label tagAnswer{*this, "tagAnswer", "Actual"};
    Label lblFinalDiagnosis{*this, "lblFinalDiagnosis"};
    Label lblAnswer{*this, "lblAnswer"};
    Label tagYourBelief{*this, "tagYourBelief", "Your Probability Belief:"};
    Label lblDiagnosisBelief{*this, "lblDiagnosisBelief"};
    Label lblDiseaseBelief{*this, "lblDiseaseBelief"};
    Label tagNormalized{*this, "tagNormalized", "Normalized Probability Belief:"};
    Label lblDiagNormalized{*this, "lblDiagNormalized"};
    Label lblDiseaseNormalized{*this, "lblDiseaseNormalized"};
    Label tagDiseaseProbability{*this, "tagDiseaseProbability", "p(Disease given Symptoms):"};
    Label lblDiagChance{*this, "lblDiagChance"};
    Label lblDiseaseChance{*this, "lblDiseaseChance"};
    Label tagTreatment{*this, "tagTreatment", "Treatment:"};
    Label lblYourTreatment{*this, "lblYourTreatment"};
    Label lblBestTreatment{*this, "lblBestTreatment"};
    Label tagTreatmentHeal{*this, "tagTreatmentHeal", "p(Treatment will Heal):"};
    Label lblYourHeal{*this, "lblYourHeal"};
    Label lblActualHeal{*this, "lblActualHeal"};
    Label tagTreatmentHurt{*this, "tagTreatmentHurt", "p(Treatment will Harm):"};
    Label lblYourHurt{*this, "lblYourHurt"};
    Label lblActualHurt{*this, "lblActualHurt"};
    Label tagPenalty{*this, "tagPenalty", "Penalty"};
    Label lblPenalty{*this, "lblPenalty"};
    Label tagDiff{*this, "tagDiff", "Diff"};
    Label lblDiff{*this, "lblDiff"};
    // Line1 and Line2 go out with FeedbackPanel, but Line0 and Line3 do not, so they cannot be
    // moved or hidden through that group.
    ui::Line Line0{*this, "Line0"};
    ui::Line Line1{*this, "Line1"};
    ui::Line Line2{*this, "Line2"};
    ui::Line Line3{*this, "Line3"};
    Label lblSymptomology{*this, "lblSymptomology", "Symptomology"};
    Label lblEndSvD{*this, "lblEndSvD"};
    Label tagTestResults{*this, "tagTestResults", "Test Results"};
    Label lblAllTests{*this, "lblAllTests"};
    Label lblTestResults{*this, "lblTestResults"};
    Label tagDisease{*this, "tagDisease", "Disease:"};

    // The constructor hides this button apart from fraScore and fraFeedback, and it goes out with
    // MainPanels, so showing those frames through their own groups does not involve it.
    Button cmdNextPatient{*this, "cmdNextPatient", "Next Patient"};

private:
    // Must outlive the window, since unload() calls it. It is declared last and so bound after the
    // controls are built; their initialisers must not use it.
    ui::Host& host_;
};

}  // namespace orvex
