/*
 * Takes in a new participant's details, checks them and writes them as one participant row. The
 * constructor fills the controls and sends Enter in the age box to the same handler as the Begin
 * button. That handler checks the age, then the major, and stops at the first failing entry with a
 * message, leaving the form open. Once both pass, the row is written and the form hides, while
 * Cancel hides and unloads it without recording.
 */
#include "shell/frmNewSubject.h"

#include <algorithm>

#include "core/convert.h"
#include "database/participants.h"
#include "run/run.h"
#include "shell/shell_screens.h"

namespace orvex {

const std::vector<std::string>& frmNewSubject::majors() {
    static const std::vector<std::string> list = {
        "Anthropology",      "Art",        "Biology",
        "Business",          "Chemistry",  "Communication",
        "Computer Science",  "Economics",  "Education",
        "Engineering",       "English",    "History",
        "Journalism",        "Law",        "Mathematics",
        "Medicine",          "Music",      "Nursing",
        "Pharmacy",          "Philosophy", "Physics",
        "Political Science", "Psychology", "Public Health",
        "Sociology",         "Other"};
    return list;
}

frmNewSubject::frmNewSubject(Run& run, ShellScreens& screens)
    : ui::Form("frmNewSubject", "Subject Info"), run_(run), screens_(screens) {
    // The gender pair starts with a choice made: btnBegin_Click never asks for one, and
    // recordSubject looks at optFemale alone, writing "Male" whenever it is off.
    optFemale.setValue(true);
    boxMajor.setText("Major");
    for (const auto& major : majors()) boxMajor.addItem(major);
    lblLogin.setCaption(run_.currentSubject);
    subjectRecorded = false;

    txtAge.onKeyPress = [this](int& code) {
        if (code != ui::keyEnter) return;
        code = 0;
        btnBegin_Click();
    };
    txtHistory.onKeyPress = [this](int& code) {
        // Backspace and keys typed below the limit pass unchanged. The cut to the limit changes
        // the text only if it is already longer than that.
        if (code == ui::keyBackspace || utf8Length(txtHistory.text()) < historyLimit) return;
        code = 0;
        txtHistory.setText(utf8Prefix(txtHistory.text(), historyLimit));
        txtHistory.setSelection(static_cast<int>(txtHistory.text().size()), 0);
    };
    btnBegin.onClick = [this] { btnBegin_Click(); };
    btnCancel.onClick = [this] { btnCancel_Click(); };
}

void frmNewSubject::btnBegin_Click() {
    if (txtAge.text().empty()) {
        run_.host.message("Please enter your age");
        return;
    }
    if (!isNumericText(txtAge.text())) {
        run_.host.message("Please enter a numerical value for age");
        return;
    }
    const auto& list = boxMajor.items();
    // The text must equal a list entry exactly: "Biology" passes, "biology" is refused, and so is
    // the prompt "Major" left from the constructor.
    if (boxMajor.text() == "Major" ||
        std::find(list.begin(), list.end(), boxMajor.text()) == list.end()) {
        run_.host.message("Please select one of the listed majors");
        boxMajor.setFocus();
        return;
    }
    subjectRecorded = true;
    recordSubject();
    hide();
}

void frmNewSubject::btnCancel_Click() {
    hide();
    screens_.unloadNewSubject();
}

void frmNewSubject::recordSubject() {
    // Date and time come from one reading of the clock, so a midnight between two readings cannot
    // pair the old date with the new time.
    auto now = run_.host.now();
    // Should another station register the same name at this moment, its registration is the
    // participant's, and every trial here records the name as it registered it.
    run_.conditions.participant =
        db::registerParticipant(run_.database,
                                {{"Subject", run_.currentSubject},
                                 {"Major", boxMajor.text()},
                                 {"Gender", optFemale.value() ? "Female" : "Male"},
                                 {"Age", txtAge.text()},
                                 {"Date", dateText(now)},
                                 {"Time", timeOfDayText(now)},
                                 {"History", utf8Prefix(txtHistory.text(), historyLimit)}},
                                "Recording subject");
}

}  // namespace orvex
