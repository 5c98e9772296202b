#include "shell/frmNewSubject.h"

#include <algorithm>

#include "core/convert.h"
#include "database/table_use.h"
#include "shell/app.h"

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

frmNewSubject::frmNewSubject(App& app) : ui::Form("frmNewSubject", "Subject Info"), app_(app) {
    optFemale.setValue(true);
    boxMajor.setText("Major");
    for (const auto& major : majors()) boxMajor.addItem(major);
    lblLogin.setCaption(app_.currentSubject);
    subjectRecorded = false;

    txtAge.onKeyPress = [this](int& code) {
        if (code != ui::keyEnter) return;
        code = 0;
        btnBegin_Click();
    };
    txtHistory.onKeyPress = [this](int& code) {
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
        app_.host.message("Please enter your age");
        return;
    }
    if (!isNumericText(txtAge.text())) {
        app_.host.message("Please enter a numerical value for age");
        return;
    }
    const auto& list = boxMajor.items();
    if (boxMajor.text() == "Major" ||
        std::find(list.begin(), list.end(), boxMajor.text()) == list.end()) {
        app_.host.message("Please select one of the listed majors");
        boxMajor.setFocus();
        return;
    }
    subjectRecorded = true;
    recordSubject();
    hide();
}

void frmNewSubject::btnCancel_Click() {
    hide();
    app_.unloadNewSubject();
}

void frmNewSubject::recordSubject() {
    auto now = app_.host.now();
    db::TableUse rs(app_.database, "SubjectInfo", false, "Recording subject");
    rs->addNew();
    rs->setField("Subject", app_.currentSubject);
    rs->setField("Major", boxMajor.text());
    rs->setField("Gender", optFemale.value() ? "Female" : "Male");
    rs->setField("Age", txtAge.text());
    rs->setField("Date", dateText(now));
    rs->setField("Time", timeOfDayText(now));
    rs->setField("History", utf8Prefix(txtHistory.text(), historyLimit));
    rs->update();
    app_.conditions.participant = app_.currentSubject;
}

}  // namespace orvex
