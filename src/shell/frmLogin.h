// The login screen: a login name and the scenario of this run.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace orvex {

class ShellScreens;
struct Run;

class frmLogin : public ui::Form {
public:
    frmLogin(Run& run, ShellScreens& screens);

    // Read by start-up after the screen has hidden itself.
    bool isNewSubject = false;   // the participant registered at this login
    bool quitRequested = false;  // Quit was pressed

    ui::ComboBox cboType{*this, "cboType"};
    ui::Label tagName{*this, "tagName", "Name:"};
    ui::TextBox txtName{*this, "txtName"};
    ui::Label tagType{*this, "tagType", "Scenario:"};
    ui::Button cmdOk{*this, "cmdOk", "Ok"};
    ui::Button cmdQuit{*this, "cmdQuit", "Quit"};

    bool validateLogin() const;
    bool checkNewUser();
    void cmdOk_Click();
    void cmdQuit_Click();

private:
    void scenarioChanged();
    Run& run_;
    ShellScreens& screens_;
};

}  // namespace orvex
