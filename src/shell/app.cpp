#include "shell/app.h"

#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "shell/frmSplash.h"
#include "shell/screen_state.h"

namespace orvex {

App::App(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder)
    : run(host, database, random, std::move(folder)), model(run, *this, *this, *this),
      appLoad(run, *this), optionsStart(run, *this, model.clock, model.display),
      cycle(run, *this, model, optionsStart), startup(run, *this, model, appLoad, cycle) {}

App::~App() = default;

template <class F>
F& App::load(std::unique_ptr<F>& slot, const std::function<std::unique_ptr<F>()>& create) {
    if (!slot) {
        slot = create();
        if (onFormLoaded) onFormLoaded(*slot);
    }
    return *slot;
}

// An unloaded screen is dropped at once, but its object is kept until the program ends, since
// the unload may come from one of its own event handlers.
template <class F>
void App::unload(std::unique_ptr<F>& slot) {
    if (!slot) return;
    slot->hide();
    if (onFormUnloading) onFormUnloading(*slot);
    unloaded_.push_back(std::move(slot));
}

frmOrvex& App::main() {
    return load<frmOrvex>(main_, [this] {
        auto form = std::make_unique<frmOrvex>(run.host);
        wireMainWindow(*form);
        return form;
    });
}

frmOptions& App::options() {
    return load<frmOptions>(options_, [this] {
        auto form = std::make_unique<frmOptions>(login().cboType.text());
        // The options the moderator applied on the screen go into the timeline.
        form->cmdStart.onClick = [this, &screen = *form] {
            const std::string state = optionsText(screen);
            optionsStart.cmdStart_Click();
            if (!screen.visible()) model.timeline.record("Options", state);
        };
        return form;
    });
}

frmLogin& App::login() {
    return load<frmLogin>(login_, [this] { return std::make_unique<frmLogin>(run, *this); });
}

frmNewSubject& App::newSubject() {
    return load<frmNewSubject>(newSubject_,
                               [this] { return std::make_unique<frmNewSubject>(run, *this); });
}

frmSplash& App::splash() {
    return load<frmSplash>(splash_, [] { return std::make_unique<frmSplash>(); });
}

frmDiagnosis& App::diagnosisScreen() {
    return load<frmDiagnosis>(diagnosis_, [this] {
        std::unique_ptr<frmDiagnosis> form = model.diagnosis.createScreen();
        // The timeline keeps what the screen holds when it is left, ahead of the button's rule.
        frmDiagnosis& screen = *form;
        auto keep = [this, &screen](ui::Button& button, const std::string& action,
                                    const std::string& mode) {
            button.onClick = [this, &screen, action, mode, rule = std::move(button.onClick)] {
                model.timeline.record(action,
                                      mode.empty() ? "" : mode + "\n" + hypothesesText(screen));
                if (rule) rule();
            };
        };
        keep(form->cmdCancel, "Cancel", "");
        keep(form->cmdTests, "Commit", "1");
        keep(form->cmdDiagnose, "Commit", "2");
        return form;
    });
}

void App::hideReturnToTests() { diagnosisScreen().cmdTests.setVisible(false); }

// The feedback's "View Normalized Beliefs" shows the screen as the commit left it, beside the
// main window.
void App::viewDiagnosisScreen() {
    frmDiagnosis& screen = diagnosisScreen();
    if (!screen.visible()) run.host.showModeless(screen);
}

// The model wires its modules; the patient cycle's controls are the shell's.
void App::wireMainWindow(frmOrvex& main) {
    model.wireMainWindow(main);
    main.cmdNextPatient.onClick = [this] {
        model.timeline.record("NextPatient");
        cycle.startNextPatient();
    };
    // The moderator's hidden keys.
    main.cmdNextPatient.onKeyPress = [this](int& code) { cycle.cmdNextPatient_KeyPress(code); };
    main.cmdRemove.onKeyPress = [this](int& code) { cycle.cmdRemove_KeyPress(code); };
}

bool App::isLoaded(const std::string& formName) const {
    for (const ui::Form* form :
         std::initializer_list<const ui::Form*>{main_.get(), login_.get(), newSubject_.get(),
                                                options_.get(), splash_.get(), diagnosis_.get()})
        if (form && form->name() == formName) return true;
    return false;
}

void App::unloadLogin() { unload(login_); }
void App::unloadNewSubject() { unload(newSubject_); }
void App::unloadSplash() { unload(splash_); }
void App::unloadDiagnosisScreen() { unload(diagnosis_); }

}  // namespace orvex
