/*
 * Builds the App on the host, database, generator and folder that TestDatabase provides, and
 * answers its login forms by script.
 */
#include "support/test_app.h"

#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"

namespace orvex::testing {

TestApp::TestApp(const char* content, std::uint64_t seed) : TestDatabase(content, seed) {
    app = std::make_unique<App>(host, *database, random, folder);
}

// The App goes first, while everything it was built on still exists.
TestApp::~TestApp() { app.reset(); }

void TestApp::scriptLogin(const std::string& name, const std::string& scenario) {
    // Name and scenario are captured by value, as the handler runs after scriptLogin has returned.
    host.onModal("frmLogin", [this, name, scenario](ui::Form&) {
        frmLogin& login = app->login();
        login.txtName.setText(name);
        login.cboType.setText(scenario);
        login.cmdOk.click();
    });
    host.onModal("frmNewSubject", [this](ui::Form&) {
        frmNewSubject& subject = app->newSubject();
        subject.txtAge.setText("30");
        subject.boxMajor.setText("Psychology");
        subject.btnBegin.click();
    });
}

}  // namespace orvex::testing
