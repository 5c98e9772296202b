/*
 * Wires the option controls to each other and turns their contents into the values the run uses.
 * The controls themselves hold the options, and the readers parse them anew on each call, so an
 * edit counts from the next read. The constructor installs the handlers that keep dependent boxes
 * and slider labels in step, while two static lists tie controls to column names. The one value
 * kept beside the controls is the text of the carried score.
 */
#include "screens/frmOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "core/convert.h"

namespace orvex {

frmOptions::frmOptions(const std::string& scenario) : ui::Form("frmOptions", "Options") {
    txtTime[0].setText("01");
    txtTime[1].setText("00");

    hsbLength.onChange = [this] { lblLength.setCaption(std::to_string(hsbLength.value())); };
    // Sharing the handler keeps the label current while the slider is dragged as well as after it
    // settles.
    hsbLength.onScroll = hsbLength.onChange;
    hsbRate.onChange = [this] { lblRate.setCaption(std::to_string(hsbRate.value())); };
    hsbRate.onScroll = hsbRate.onChange;

    // "Only Allow One Treatment" and "Apply Risk Factor" are never both checked.
    chkOneTreatment.onClick = [this] {
        // Both boxes must be checked before the other is cleared, so unchecking one never checks
        // or clears its partner.
        if (chkOneTreatment.checked() && chkRisk.checked()) chkRisk.setValue(0);
    };
    chkRisk.onClick = [this] {
        if (chkRisk.checked() && chkOneTreatment.checked()) chkOneTreatment.setValue(0);
    };
    chkTreatments.onClick = [this] {
        if (!chkTreatments.checked()) {
            chkRisk.setValue(0);
            chkRisk.setEnabled(false);
            chkOneTreatment.setValue(0);
            chkOneTreatment.setEnabled(false);
        } else {
            // The one-treatment box is set last, and treatmentProperty tests it first, so turning
            // treatments on yields 1 rather than the risk factor's -1.
            chkRisk.setEnabled(true);
            chkRisk.setValue(1);
            chkOneTreatment.setEnabled(true);
            chkOneTreatment.setValue(1);
        }
    };

    // The handler keeps a reference to the array element, so the loop variable must itself be a
    // reference; a copy would be gone by the first key press.
    for (auto& box : txtTime) box.onKeyPress = [this, &box](int& code) { timeKeyPress(box, code); };

    // Load step.
    lblLength.setCaption(std::to_string(hsbLength.value()));
    lblRate.setCaption(std::to_string(hsbRate.value()));
    setCaption(caption() + " - Scenario: " + scenario);
}

// Member pointers rather than addresses let one static list serve any instance of the form.
const std::vector<frmOptions::NumberBox>& frmOptions::numberBoxes() {
    static const std::vector<NumberBox> boxes{
        {"InitScore", &frmOptions::txtInitScore},       {"TestBuffer", &frmOptions::txtTestBuffer},
        {"BeliefBuffer", &frmOptions::txtBeliefBuffer}, {"TestCost", &frmOptions::txtTestCost},
        {"MaxBeliefCost", &frmOptions::txtBeliefCost},  {"HealAward", &frmOptions::txtHealAward},
    };
    return boxes;
}

// Code walking this list must test box for null before applying it, and take TreatmentProperty
// from treatmentProperty() instead.
const std::vector<frmOptions::YesNoBox>& frmOptions::yesNoBoxes() {
    static const std::vector<YesNoBox> boxes{
        {"CyclePatients", &frmOptions::chkCycle},
        {"ShowOptions", &frmOptions::chkOptionsFrequency},
        {"DiagnoseAfterTests", &frmOptions::chkForce},
        {"TimeStopDiagnosis", &frmOptions::chkStopTime},
        {"DiagnoseAllDiseases", &frmOptions::chkDiagnoseAll},
        {"YokeBeliefMeters", &frmOptions::chkYoke},
        {"Normalize", &frmOptions::chkNormalize},
        {"InitToBaseRates", &frmOptions::chkInitToBaseRates},
        {"ViewBaseRates", &frmOptions::chkBaseRates},
        {"ViewSymptomDisease", &frmOptions::chkSVD},
        {"ViewTreatmentDisease", &frmOptions::chkTreatmentTable},
        {"DoTreatments", &frmOptions::chkTreatments},
        {"TreatmentProperty", nullptr},
        {"FeedbackSymptomsP", &frmOptions::chkFeedbackSymptom},
        {"FeedbackTestsResults", &frmOptions::chkFeedbackTests},
        {"FeedbackDiseaseP", &frmOptions::chkDiseaseProbability},
        {"UseNormalizeScore", &frmOptions::chkUseNormalize},
        {"ShowNormalize", &frmOptions::chkShowNormalize},
        {"BestTreatment", &frmOptions::chkBestTreatment},
    };
    return boxes;
}

int frmOptions::treatmentProperty() const {
    if (chkOneTreatment.checked()) return 1;
    return chkRisk.checked() ? -1 : 0;
}

double frmOptions::boxNumber(const std::string& text) { return leadingNumber(text); }

std::int64_t frmOptions::startHour() const { return roundHalfEven(typedStartHour()); }

std::int64_t frmOptions::startMinute() const { return roundHalfEven(typedStartMinute()); }

std::int32_t frmOptions::scoreNumber(const std::string& text) {
    // Clamping happens while the number is still a double, because converting one outside the
    // 32-bit range is undefined; both limits are exact as doubles. Floor rounds downward, so 12.9
    // becomes 12 and -2.5 becomes -3.
    return static_cast<std::int32_t>(std::clamp(std::floor(boxNumber(text)),
                                                double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

void frmOptions::carryScore(const std::string& score) {
    txtInitScore.setText(score);
    // The text is read back from the box rather than copied from the argument, so initScoreCarried
    // compares like with like.
    carriedScore_ = txtInitScore.text();
}

void frmOptions::timeKeyPress(TextBox& box, int& code) {
    if (code == ui::keyEnter) {
        // A code of 0 drops the key, so Enter starts the run without also reaching the box.
        code = 0;
        cmdStart.click();
    } else if (code == ui::keyBackspace) {
        // accepted
    } else if (code > 0 && code < 128 && std::isdigit(code)) {
        // A third digit is refused unless a selection is there to be replaced: "01" with nothing
        // selected rejects 5, but with the 1 selected it becomes "05". The range test before
        // isdigit keeps its argument within what that function accepts.
        if (utf8Length(box.text()) >= 2 && box.selLength() == 0) code = 0;
    } else {
        code = 0;
    }
}

}  // namespace orvex
