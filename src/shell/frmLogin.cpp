/*
 * Takes a login name and a scenario and stores them in the shared Run. A known name closes the
 * screen at once, while an unknown one first goes through the modal subject information screen.
 * The screen hides itself rather than unloading, so that start-up can still read its flags and
 * texts.
 */
#include "shell/frmLogin.h"

#include <algorithm>

#include "core/convert.h"
#include "database/table_use.h"
#include "run/run.h"
#include "shell/frmNewSubject.h"
#include "shell/shell_screens.h"

namespace orvex {

frmLogin::frmLogin(Run& run, ShellScreens& screens)
    : ui::Form("frmLogin", "Login"), run_(run), screens_(screens) {
    cmdOk.setEnabled(false);
    quitRequested = false;
    txtName.onChange = [this] { cmdOk.setEnabled(!trimmed(txtName.text()).empty()); };
    txtName.onKeyPress = [this](int& code) {
        if (code != ui::keyEnter) return;
        // Clearing the code swallows the Enter key, so the text box does not process it as well.
        code = 0;
        if (validateLogin()) cmdOk_Click();
    };
    cboType.onChange = [this] { scenarioChanged(); };
    cboType.onClick = [this] { scenarioChanged(); };
    cboType.onScroll = [this] { scenarioChanged(); };
    cboType.onKeyPress = [this](int&) { scenarioChanged(); };
    cmdOk.onClick = [this] { cmdOk_Click(); };
    cmdQuit.onClick = [this] { cmdQuit_Click(); };
}

void frmLogin::scenarioChanged() { cmdOk.setEnabled(validateLogin()); }

bool frmLogin::validateLogin() const {
    const auto& items = cboType.items();
    bool listed = std::find(items.begin(), items.end(), cboType.text()) != items.end();
    return listed && !trimmed(txtName.text()).empty();
}

bool frmLogin::checkNewUser() {
    // Comparing case-folded names lets "Smith" log in as the registered "smith" instead of being
    // registered twice.
    db::TableUse rs(run_.database,
                    "SELECT * FROM [SubjectInfo] WHERE casefold([Subject]) = casefold(?)", true,
                    "New User Check", {run_.currentSubject});
    if (rs->eof()) return true;
    // Every trial records the name as registered beside the one typed at this login.
    run_.conditions.participant = rs->field("Subject").text();
    return false;
}

void frmLogin::cmdQuit_Click() {
    quitRequested = true;
    hide();
}

void frmLogin::cmdOk_Click() {
    std::string name = trimmed(txtName.text());
    if (name.empty()) return;
    // Has to be set before checkNewUser(), which searches for it, and before the subject screen is
    // created, which shows it.
    run_.currentSubject = name;
    run_.settingIndex = -1;
    const auto& items = cboType.items();
    auto found = std::find(items.begin(), items.end(), cboType.text());
    if (found != items.end()) {
        // The zero-based position in the scenario list; -1 means that the text is not listed. The
        // check is needed here because typing a name enables OK without looking at the scenario.
        run_.settingIndex = static_cast<std::int16_t>(found - items.begin());
        run_.currentSetting = cboType.text();
    }
    if (run_.settingIndex < 0) {
        run_.host.message("Inappropriate setting.  Please choose from list or update database");
        return;
    }
    if (checkNewUser()) {
        frmNewSubject& subject = screens_.newSubject();
        run_.host.showModal(subject);
        // Cancel unloads the subject screen, so a loaded screen with its flag set means a
        // completed registration. The reference stays valid after Cancel because App keeps
        // unloaded forms. Otherwise the login stays open for another name.
        if (screens_.isLoaded(subject.name()) && subject.subjectRecorded) {
            isNewSubject = true;
            hide();
        } else {
            txtName.selectAll();
            txtName.setFocus();
        }
    } else {
        isNewSubject = false;
        hide();
    }
}

}  // namespace orvex
