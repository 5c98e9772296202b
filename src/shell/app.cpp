#include "shell/app.h"

#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "shell/frmOptions.h"
#include "shell/frmOrvex.h"
#include "shell/frmSplash.h"

namespace orvex {

App::App(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder)
    : host(host), database(database), random(random), folder(std::move(folder)),
      appLoad(*this), disease(*this), patient(*this), likely(*this), clock(*this),
      health(*this), record(*this), display(*this), cycle(*this) {}

// The monitor's trace segments stand on the main window, so they go before it.
App::~App() { health.healthSegments.clear(); }

template <class F>
F& App::load(std::unique_ptr<F>& slot) {
    if (!slot) {
        if constexpr (std::is_constructible_v<F, App&>) slot = std::make_unique<F>(*this);
        else slot = std::make_unique<F>();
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

frmOrvex& App::main() { return load(main_); }
frmLogin& App::login() { return load(login_); }
frmNewSubject& App::newSubject() { return load(newSubject_); }
frmOptions& App::options() { return load(options_); }
frmSplash& App::splash() { return load(splash_); }

bool App::isLoaded(const std::string& formName) const {
    for (const ui::Form* form : std::initializer_list<const ui::Form*>{
             main_.get(), login_.get(), newSubject_.get(), options_.get(), splash_.get()})
        if (form && form->name() == formName) return true;
    return false;
}

void App::unloadLogin() { unload(login_); }
void App::unloadNewSubject() { unload(newSubject_); }
void App::unloadSplash() { unload(splash_); }

}  // namespace orvex
