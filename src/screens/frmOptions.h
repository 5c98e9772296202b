// The options screen: the experiment options of the current scenario. Every part of the system
// reads the option it needs from these controls at the moment it needs it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/form.h"

namespace orvex {

// The rules between its own controls live here; Start, which applies the options to the run, is
// the shell's and reaches the screen as the click of cmdStart.
class frmOptions : public ui::Form {
public:
    // The caption names the scenario chosen at login.
    explicit frmOptions(const std::string& scenario);

    using Label = ui::Label;
    using TextBox = ui::TextBox;
    using CheckBox = ui::CheckBox;
    using Frame = ui::Frame;

    Frame fraExperiment{*this, "fraExperiment", "Experiment"};

    Frame fraScoring{*this, "fraScoring", "Scoring"};
    Label tagHealAward{*this, "tagHealAward", "Heal Award:"};
    TextBox txtHealAward{*this, "txtHealAward", "100"};
    Label tagBeliefCost{*this, "tagBeliefCost", "Maximum Belief Cost:"};
    TextBox txtBeliefCost{*this, "txtBeliefCost", "50"};
    Label tagTestCost{*this, "tagTestCost", "Test Cost:"};
    TextBox txtTestCost{*this, "txtTestCost", "25"};
    Label tagBeliefBuffer{*this, "tagBeliefBuffer", "# Patients before applying Belief Costs:"};
    TextBox txtBeliefBuffer{*this, "txtBeliefBuffer", "0"};
    Label tagTestBuffer{*this, "tagTestBuffer", "# Patients before applying Test Costs:"};
    TextBox txtTestBuffer{*this, "txtTestBuffer", "0"};
    Label tagInitScore{*this, "tagInitScore", "Initial Score:"};
    TextBox txtInitScore{*this, "txtInitScore", "2000"};

    Frame fraPatients{*this, "fraPatients", "Patients"};
    CheckBox chkCycle{*this, "chkCycle", "Cycle Patient Data"};
    CheckBox chkOptionsFrequency{*this, "chkOptionsFrequency", "Show options after each patient"};

    Frame fraDiagnosis{*this, "fraDiagnosis", "Diagnosis"};
    CheckBox chkInitToBaseRates{*this, "chkInitToBaseRates", "Init to Base Rates"};
    CheckBox chkNormalize{*this, "chkNormalize", "Normalize Beliefs"};
    CheckBox chkDiagnoseAll{*this, "chkDiagnoseAll", "Diagnose all diseases"};
    CheckBox chkStopTime{*this, "chkStopTime", "Stop time during diagnosis"};
    CheckBox chkForce{*this, "chkForce", "Force hypothesis after test"};
    CheckBox chkYoke{*this, "chkYoke", "Yoke belief meters"};

    Frame fraFeedback{*this, "fraFeedback", "Feedback"};
    CheckBox chkShowNormalize{*this, "chkShowNormalize", "Show Normalized Scoring"};
    CheckBox chkUseNormalize{*this, "chkUseNormalize", "Use Normalize Scoring"};
    CheckBox chkDiseaseProbability{*this, "chkDiseaseProbability", "Disease Probabilities"};
    CheckBox chkBestTreatment{*this, "chkBestTreatment", "Best Treatment"};
    CheckBox chkFeedbackTests{*this, "chkFeedbackTests", "All Test Results"};
    CheckBox chkFeedbackSymptom{*this, "chkFeedbackSymptom", "Symptom Probabilities"};

    Frame fraTreatments{*this, "fraTreatments", "Treatments"};
    CheckBox chkOneTreatment{*this, "chkOneTreatment", "Only Allow One Treatment"};
    CheckBox chkRisk{*this, "chkRisk", "Apply Risk Factor"};
    CheckBox chkTreatments{*this, "chkTreatments", "Do Treatments"};

    Frame fraViewable{*this, "fraViewable", "Viewable Information"};
    CheckBox chkTreatmentTable{*this, "chkTreatmentTable", "Treatment to Disease Table"};
    CheckBox chkSVD{*this, "chkSVD", "Symptom to Disease Table"};
    CheckBox chkBaseRates{*this, "chkBaseRates", "Disease Base Rates"};

    Frame fraTime{*this, "fraTime", "Time Parameters"};
    Label tagLength{*this, "tagLength", "Actual Time Per Patient"};
    Label tagLengthMin{*this, "tagLengthMin", "1"};
    Label tagLengthMax{*this, "tagLengthMax", "30"};
    ui::ScrollBar hsbLength{*this, "hsbLength", 1, 30, 1};
    Label lblLength{*this, "lblLength"};
    Label tagLengthUnit{*this, "tagLengthUnit", "minute(s)"};
    Label tagRate{*this, "tagRate", "Simulation Hours per Minute"};
    Label tagRateMin{*this, "tagRateMin", "1"};
    Label tagRateMax{*this, "tagRateMax", "20"};
    ui::ScrollBar hsbRate{*this, "hsbRate", 1, 20, 1};
    Label lblRate{*this, "lblRate"};
    Label tagRateUnit{*this, "tagRateUnit", "hour(s)"};
    Label tagTime{*this, "tagTime", "Starting Time:"};
    std::array<TextBox, 2> txtTime = ui::controlArray<TextBox, 2>(*this, "txtTime");
    Label tagTimeColon{*this, "tagTimeColon", ":"};
    ui::Button cmdStart{*this, "cmdStart", "Start"};

    // The boxes by the column of tblAppDefault each stands for, in the table's order, so that
    // the options load into them and are recorded from them by one list.
    struct NumberBox {
        std::string_view column;
        TextBox frmOptions::*box;
    };
    static const std::vector<NumberBox>& numberBoxes();
    // TreatmentProperty, the one column two boxes stand for (chkOneTreatment, chkRisk), comes
    // between them with no box of its own.
    struct YesNoBox {
        std::string_view column;
        CheckBox frmOptions::*box;  // null for TreatmentProperty
    };
    static const std::vector<YesNoBox>& yesNoBoxes();
    // TreatmentProperty as the two boxes stand: 1 only one treatment, -1 the risk factor, else 0.
    int treatmentProperty() const;

    // The options as the modules use them, each read from its control at the moment it is
    // called, so that what the screen holds is what the run uses. A box's number is the number
    // its text starts with; a box that starts with none reads 0.
    static double boxNumber(const std::string& text);
    double number(const NumberBox& box) const { return boxNumber((this->*box.box).text()); }
    double healAward() const { return boxNumber(txtHealAward.text()); }
    double maxBeliefCost() const { return boxNumber(txtBeliefCost.text()); }
    double testCost() const { return boxNumber(txtTestCost.text()); }
    double testBuffer() const { return boxNumber(txtTestBuffer.text()); }
    double beliefBuffer() const { return boxNumber(txtBeliefBuffer.text()); }
    // Real minutes per patient and simulated hours per real minute, as the sliders stand.
    int minutesPerPatient() const { return hsbLength.value(); }
    int simulationRate() const { return hsbRate.value(); }
    // The starting time as typed (checked against the dial before it is used) and as the clock
    // takes it: the nearest whole hour and minute, halves to even.
    double typedStartHour() const { return boxNumber(txtTime[0].text()); }
    double typedStartMinute() const { return boxNumber(txtTime[1].text()); }
    std::int64_t startHour() const;
    std::int64_t startMinute() const;

    // A score as the initial-score box or a stored trial holds it: its number's whole part,
    // held at the nearer limit of 32 bits.
    static std::int32_t scoreNumber(const std::string& text);
    // The score the moderator typed into the initial-score box.
    std::int32_t initialScore() const { return scoreNumber(txtInitScore.text()); }

    // The running score shown in the initial-score box (at login, after each episode). The run
    // keeps the score itself; while the box still shows it, Start leaves the score as it is.
    void carryScore(const std::string& score);
    bool initScoreCarried() const { return carriedScore_ && txtInitScore.text() == *carriedScore_; }

private:
    void timeKeyPress(TextBox& box, int& code);
    std::optional<std::string> carriedScore_;
};

}  // namespace orvex
