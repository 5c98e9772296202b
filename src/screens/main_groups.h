// The main window's controls in the groups the modules work on, so that a module names the part
// of the window it reads and writes rather than the whole window. A group holds references to
// controls of the one main window; the window itself is loaded on first use, so a group is
// taken from the screens when it is needed, not kept.
#pragma once

#include <array>

#include "run/limits.h"
#include "run/shell_access.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace orvex {

class frmOrvex;

// The panels the window shows once a participant has logged in, and the button that stands
// between two episodes.
struct MainPanels {
    ui::Form& window;
    ui::Frame& fraStatus;
    ui::TabControl& tabOrvex;
    ui::Frame& fraSymptoms;
    ui::Button& cmdNextPatient;
};

// The patient on screen: the details and picture of the "Patient" tab.
struct PatientCard {
    ui::Label& lblPatientName;
    ui::Label& lblAge;
    ui::Label& lblGender;
    ui::Label& lblHeight;
    ui::Label& lblWeight;
    ui::Image& imgPatient;
    ui::TextBox& txtIntro;
};

// The scenario's tables as the options let the participant see them: the base rates and the
// symptom-to-disease table with its heading.
struct ScenarioTables {
    ui::Label& lblBaseRates;
    ui::Label& lblSvD;
    ui::TextBox& txtSvD;
};

// The clock and health display of the status panel, and the timers that drive them.
struct StatusDisplay {
    ui::Label& lblClock;
    ui::Label& lblHealth;
    ui::Label& lblScore;
    ui::Timer& tmrClock;
    ui::Timer& tmrHealth;
};

// The health monitor: its screen, the time axis and its labels, and the timer that draws the
// trace, whose segments stand on the window itself.
struct HealthMonitor {
    ui::Form& window;
    ui::Label& lblHealthBorder;
    ui::Label& lblHealthScreen;
    std::array<ui::Line, 7>& linTimeScale;
    std::array<ui::Label, 7>& lblX;
    ui::Timer& tmrHealthMonitor;
};

// The test rows of the "Tests" tab and what orders a test; the diagnosis button takes the focus
// after an order.
struct TestRows {
    std::array<ui::OptionButton, maxSymptomRows>& optTest;
    std::array<ui::Label, maxSymptomRows>& lblTestTime;
    std::array<ui::Chart, maxSymptomRows>& chartETA;
    std::array<ui::Label, maxSymptomRows>& lblETA;
    std::array<ui::Label, maxSymptomRows>& lblTestResult;
    ui::Button& cmdIssue;
    ui::Label& lblTestMessage;
    ui::Timer& tmrTestMessage;
    ui::Timer& tmrForceDiagnosisAfterTest;
    ui::Button& cmdDiagnosis;
};

// The patient's description, the participant's reasoning and the list of noted symptoms.
struct SymptomNotes {
    ui::TextBox& txtIntro;
    ui::Button& cmdEvidence;
    ui::TextBox& txtReasoning;
    ui::Button& cmdNoteSymptom;
    ui::ListBox& lstSymptoms;
    ui::Button& cmdRemove;
};

// The hypothesis panel of the "Treatments" tab: the committed diagnosis, one row per hypothesis.
struct HypothesisPanel {
    std::array<ui::Frame, maxDiseases>& fraHypothesis;
    std::array<ui::Label, maxDiseases>& lblHypothesis;
    std::array<ui::ScrollBar, maxDiseases>& hsbBelief;
    std::array<ui::Label, maxDiseases>& lblBelief;
    ui::Label& lblCurrentHypothesis;
    ui::Button& cmdChange;
};

// The treatments of the "Treatments" tab.
struct TreatmentPanel {
    ui::Frame& fraTreatment;
    ui::ComboBox& cboTreatment;
    ui::Button& cmdPrescribe;
    ui::ListBox& lstTreatments;
    ui::Label& lblHelpHeader;
};

// The frames shown between episodes: the feedback, which compares the episode with what was
// best, and the score, which shows how the episode changed it.
struct FeedbackPanel {
    ui::Frame& fraFeedback;
    ui::Label& lblFinalDiagnosis;
    ui::Label& lblAnswer;
    ui::Label& lblDiagnosisBelief;
    ui::Label& lblDiseaseBelief;
    ui::Label& tagNormalized;
    ui::Label& lblDiagNormalized;
    ui::Label& lblDiseaseNormalized;
    ui::Label& tagDiseaseProbability;
    ui::Label& lblDiagChance;
    ui::Label& lblDiseaseChance;
    ui::Label& tagTreatment;
    ui::Label& lblYourTreatment;
    ui::Label& lblBestTreatment;
    ui::Label& lblYourHeal;
    ui::Label& lblActualHeal;
    ui::Label& tagTreatmentHurt;
    ui::Label& lblYourHurt;
    ui::Label& lblActualHurt;
    ui::Label& lblPenalty;
    ui::Label& lblDiff;
    ui::Line& Line1;
    ui::Line& Line2;
    ui::Label& lblSymptomology;
    ui::Label& lblEndSvD;
    ui::Label& tagTestResults;
    ui::Label& lblAllTests;
    ui::Label& lblTestResults;
};

struct ScoreFrame {
    ui::Frame& fraScore;
    ui::Label& lblPrevious;
    ui::Label& lblDiffScore;
    ui::Label& tagPenaltyCalc;
    ui::Label& lblPenaltyCalc;
    ui::Label& tagTestScore;
    ui::Label& lblTestCount;
    ui::Label& lblTestFactor;
    ui::Label& lblFirstEqual;
    ui::Label& lblTestScore;
    ui::Label& tagRemain;
    ui::Label& lblEndHealth;
    ui::Label& lblHealthFactor;
    ui::Label& lblHealthScore;
    ui::Label& lblScoreChange;
    ui::Label& lblNewScore;
    ui::Button& cmdViewNorm;
};

// Each group from the screens (loading the main window on first use) or from the window itself,
// for what wires a window as it is loaded.
MainPanels mainPanels(frmOrvex& main);
PatientCard patientCard(frmOrvex& main);
ScenarioTables scenarioTables(frmOrvex& main);
StatusDisplay statusDisplay(frmOrvex& main);
HealthMonitor healthMonitor(frmOrvex& main);
TestRows testRows(frmOrvex& main);
SymptomNotes symptomNotes(frmOrvex& main);
HypothesisPanel hypothesisPanel(frmOrvex& main);
TreatmentPanel treatmentPanel(frmOrvex& main);
FeedbackPanel feedbackPanel(frmOrvex& main);
ScoreFrame scoreFrame(frmOrvex& main);
MainPanels mainPanels(Screens& screens);
PatientCard patientCard(Screens& screens);
ScenarioTables scenarioTables(Screens& screens);
StatusDisplay statusDisplay(Screens& screens);
HealthMonitor healthMonitor(Screens& screens);
TestRows testRows(Screens& screens);
SymptomNotes symptomNotes(Screens& screens);
HypothesisPanel hypothesisPanel(Screens& screens);
TreatmentPanel treatmentPanel(Screens& screens);
FeedbackPanel feedbackPanel(Screens& screens);
ScoreFrame scoreFrame(Screens& screens);

}  // namespace orvex
