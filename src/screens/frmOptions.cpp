#include "screens/frmOptions.h"

#include <cctype>

#include "core/convert.h"

namespace orvex {

frmOptions::frmOptions(const std::string& scenario) : ui::Form("frmOptions", "Options") {
    txtTime[0].setText("01");
    txtTime[1].setText("00");

    hsbLength.onChange = [this] { lblLength.setCaption(std::to_string(hsbLength.value())); };
    hsbLength.onScroll = hsbLength.onChange;
    hsbRate.onChange = [this] { lblRate.setCaption(std::to_string(hsbRate.value())); };
    hsbRate.onScroll = hsbRate.onChange;

    // "Only Allow One Treatment" and "Apply Risk Factor" are never both checked.
    chkOneTreatment.onClick = [this] {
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
            chkRisk.setEnabled(true);
            chkRisk.setValue(1);
            chkOneTreatment.setEnabled(true);
            chkOneTreatment.setValue(1);
        }
    };

    for (auto& box : txtTime) box.onKeyPress = [this, &box](int& code) { timeKeyPress(box, code); };

    // Load step.
    lblLength.setCaption(std::to_string(hsbLength.value()));
    lblRate.setCaption(std::to_string(hsbRate.value()));
    setCaption(caption() + " - Scenario: " + scenario);
}

void frmOptions::timeKeyPress(TextBox& box, int& code) {
    if (code == ui::keyEnter) {
        code = 0;
        cmdStart.click();
    } else if (code == ui::keyBackspace) {
        // accepted
    } else if (code > 0 && code < 128 && std::isdigit(code)) {
        if (utf8Length(box.text()) >= 2 && box.selLength() == 0) code = 0;
    } else {
        code = 0;
    }
}

}  // namespace orvex
