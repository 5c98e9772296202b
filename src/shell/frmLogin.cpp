#include "shell/frmLogin.h"

#include <algorithm>

#include "core/convert.h"
#include "database/table_use.h"
#include "shell/app.h"
#include "shell/frmNewSubject.h"

namespace orvex {

frmLogin::frmLogin(App& app) : ui::Form("frmLogin", "Login"), app_(app) {
    cmdOk.setEnabled(false);
    quitRequested = false;
    txtName.onChange = [this] { cmdOk.setEnabled(!trimmed(txtName.text()).empty()); };
    txtName.onKeyPress = [this](int& code) {
        if (code != ui::keyEnter) return;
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
    db::TableUse rs(app_.database,
                    "SELECT * FROM [SubjectInfo] WHERE casefold([Subject]) = casefold(?)", true,
                    "New User Check", {app_.currentSubject});
    if (rs->eof()) return true;
    // Every trial records the name as registered beside the one typed at this login.
    app_.conditions.participant = rs->field("Subject").text();
    return false;
}

void frmLogin::cmdQuit_Click() {
    quitRequested = true;
    hide();
}

void frmLogin::cmdOk_Click() {
    std::string name = trimmed(txtName.text());
    if (name.empty()) return;
    app_.currentSubject = name;
    app_.settingIndex = -1;
    const auto& items = cboType.items();
    auto found = std::find(items.begin(), items.end(), cboType.text());
    if (found != items.end()) {
        app_.settingIndex = static_cast<std::int16_t>(found - items.begin());
        app_.currentSetting = cboType.text();
    }
    if (app_.settingIndex < 0) {
        app_.host.message("Inappropriate setting.  Please choose from list or update database");
        return;
    }
    if (checkNewUser()) {
        frmNewSubject& subject = app_.newSubject();
        app_.host.showModal(subject);
        if (app_.isLoaded(subject.name()) && subject.subjectRecorded) {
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
