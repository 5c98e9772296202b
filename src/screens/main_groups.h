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

// The panels the window shows once a participant has logged in.
struct MainPanels {
    ui::Frame& fraStatus;
    ui::TabControl& tabOrvex;
    ui::Frame& fraSymptoms;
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

// The treatments of the "Treatments" tab.
struct TreatmentPanel {
    ui::Frame& fraTreatment;
    ui::ComboBox& cboTreatment;
    ui::Button& cmdPrescribe;
    ui::ListBox& lstTreatments;
    ui::Label& lblHelpHeader;
};

MainPanels mainPanels(Screens& screens);
StatusDisplay statusDisplay(Screens& screens);
HealthMonitor healthMonitor(Screens& screens);
TestRows testRows(Screens& screens);
SymptomNotes symptomNotes(Screens& screens);
TreatmentPanel treatmentPanel(Screens& screens);

}  // namespace orvex
