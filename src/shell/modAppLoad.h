// The experiment options stored per scenario in tblAppDefault: the scenario list of the login
// screen and the loading of the chosen scenario's options into the options screen.
#pragma once

#include <string>

namespace orvex {

class App;

class modAppLoad {
public:
    explicit modAppLoad(App& app) : app_(app) {}

    // Ends the program with the first text of the scenario tables that is not well-formed UTF-8
    // or holds a NUL byte: such a text would be shown otherwise than stored and recorded so.
    void checkScenarioTexts();
    void loadSettingsList();
    void loadOptions();

private:
    App& app_;
};

}  // namespace orvex
