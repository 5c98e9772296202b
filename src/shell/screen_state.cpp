/*
 * Turns the options screen and the diagnosis screen's hypotheses into text and sets the screens
 * from such text again. Both directions share encodeFields and decodeFields, with name and value
 * pairs between them. Putting values back goes through the controls' own setters and clicks, so
 * the screens' rules run meanwhile; the order of the steps here is what makes the end state match
 * the text.
 */
#include "shell/screen_state.h"

#include <algorithm>

#include "diagnosis/frmDiagnosis.h"
#include "recording/timeline.h"
#include "screens/frmOptions.h"

namespace orvex {

// Walks the screen's controls and lets the casts pick the three kinds kept; a control of another
// kind adds no field.
std::string optionsText(const frmOptions& options) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const ui::Control* control : options.controls()) {
        if (auto* box = dynamic_cast<const ui::TextBox*>(control))
            fields.emplace_back(box->name(), box->text());
        else if (auto* check = dynamic_cast<const ui::CheckBox*>(control))
            fields.emplace_back(check->name(), std::to_string(check->value()));
        else if (auto* slider = dynamic_cast<const ui::ScrollBar*>(control))
            fields.emplace_back(slider->name(), std::to_string(slider->value()));
    }
    return encodeFields(fields);
}

void applyOptionsText(frmOptions& options, const std::string& text) {
    const auto fields = decodeFields(text);
    // If setting a later control changes an earlier one, the first pass ends with the earlier one
    // wrong; the second pass sets it again when the later one already has its value.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [name, value] : fields) {
            // A null result fails all three casts, so a name without a control is skipped.
            ui::Control* control = options.find(name);
            if (auto* box = dynamic_cast<ui::TextBox*>(control))
                box->setText(value);
            else if (auto* check = dynamic_cast<ui::CheckBox*>(control))
                check->setValue(std::atoi(value.c_str()));
            else if (auto* slider = dynamic_cast<ui::ScrollBar*>(control))
                slider->setValue(std::atoi(value.c_str()));
        }
}

std::string hypothesesText(const frmDiagnosis& screen) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (int i = 0; i < screen.hypothesisCount; ++i) {
        fields.emplace_back(screen.cboHypothesis[i].text(),
                            std::to_string(screen.hsbBelief[i].value()));
    }
    return encodeFields(fields);
}

// Fills both lists in step, so names[i] and beliefs[i] belong to one row; applyHypotheses indexes
// them together and relies on equal lengths.
Hypotheses readHypothesesText(const std::string& text) {
    Hypotheses hypotheses;
    for (const auto& [name, belief] : decodeFields(text)) {
        hypotheses.names.push_back(name);
        hypotheses.beliefs.push_back(std::atoi(belief.c_str()));
    }
    return hypotheses;
}

void applyHypotheses(frmDiagnosis& screen, bool everyDisease, const Hypotheses& hypotheses) {
    // At most four hypotheses are applied; further ones in the lists are ignored.
    const int rows = std::min<int>(static_cast<int>(hypotheses.names.size()), 4);
    // First the extra rows are closed from the last one up: with three rows, cmdAdd[1] is clicked,
    // then cmdAdd[0]. The loop ends because each click lowers hypothesisCount.
    if (!everyDisease) {
        while (screen.hypothesisCount > 1) screen.cmdAdd[screen.hypothesisCount - 2].click();
        for (int i = 0; i < rows; ++i) {
            // The button of the row before opens row i, so rows must be filled in ascending order.
            if (i > 0) screen.cmdAdd[i - 1].click();
            ui::ComboBox& box = screen.cboHypothesis[i];
            const auto& items = box.items();
            // A disease in the list is chosen as an item; a name that is not there is put in as
            // text.
            const auto found = std::find(items.begin(), items.end(), hypotheses.names[i]);
            if (found != items.end())
                box.chooseItem(static_cast<int>(found - items.begin()));
            else
                box.setText(hypotheses.names[i]);
        }
    }
    // Meters that come down go first, so raising the others never takes a yoked total past
    // the values' own.
    const int meters = std::min(rows, static_cast<int>(screen.hypothesisCount));
    // Going from 70 and 30 to 40 and 60, the first meter drops to 40 before the second rises, so
    // the total goes 100, 70, 100. Raising first would reach 130.
    for (int i = 0; i < meters; ++i)
        if (screen.hsbBelief[i].value() > hypotheses.beliefs[i])
            screen.hsbBelief[i].setValue(hypotheses.beliefs[i]);
    for (int i = 0; i < meters; ++i) screen.hsbBelief[i].setValue(hypotheses.beliefs[i]);
    // A yoked screen offers its commit once a meter has moved; a participant who committed had
    // moved one, so one already where it should be is moved away and back.
    if (!screen.cmdDiagnose.enabled() && meters > 0) {
        ui::ScrollBar& meter = screen.hsbBelief[0];
        const int value = meter.value();
        // Stepping down except at the minimum keeps the detour in range: 50 goes to 49 and back, a
        // minimum of 0 goes to 1 and back.
        meter.setValue(value > meter.min() ? value - 1 : value + 1);
        meter.setValue(value);
    }
}

}  // namespace orvex
