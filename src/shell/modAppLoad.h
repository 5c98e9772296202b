// The experiment options stored per scenario in tblAppDefault: the scenario list of the login
// screen and the loading of the chosen scenario's options into the options screen.
#pragma once

#include <string>

#include "run/run.h"
#include "shell/shell_screens.h"

namespace orvex {

class modAppLoad {
public:
    modAppLoad(Run& run, ShellScreens& screens) : run_(run), screens_(screens) {}

    // Ends the program with the first text of the scenario tables that is not well-formed UTF-8
    // or holds a NUL byte: such a text would be shown otherwise than stored and recorded so.
    void checkScenarioTexts();
    void loadSettingsList();
    void loadOptions();

private:
    Run& run_;
    ShellScreens& screens_;
};

}  // namespace orvex
