// The experiment options stored per scenario in tblAppDefault: the scenario list of the login
// screen and the loading of the chosen scenario's options into the options screen.
#pragma once

#include <string>

namespace orvex {

class App;

class modAppLoad {
public:
    explicit modAppLoad(App& app) : app_(app) {}

    void loadSettingsList();
    void loadOptions();

private:
    App& app_;
};

}  // namespace orvex
