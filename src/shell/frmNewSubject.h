// The subject information screen, filled in once by every new participant.
#pragma once

#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/form.h"

namespace orvex {

class ShellScreens;
struct Run;

class frmNewSubject : public ui::Form {
public:
    frmNewSubject(Run& run, ShellScreens& screens);

    // The 25 academic majors in alphabetical order, then "Other".
    static const std::vector<std::string>& majors();
    static constexpr std::size_t historyLimit = 250;

    bool subjectRecorded = false;  // set when the SubjectInfo row has been written

    ui::Label tagLogin{*this, "tagLogin", "Login:"};
    ui::Label lblLogin{*this, "lblLogin"};
    ui::Label tagAge{*this, "tagAge", "Age:"};
    ui::TextBox txtAge{*this, "txtAge"};
    ui::Label lblGender{*this, "lblGender", "Gender:"};
    ui::OptionButton optFemale{*this, "optFemale", "gender", "Female"};
    ui::OptionButton optMale{*this, "optMale", "gender", "Male"};
    ui::ComboBox boxMajor{*this, "boxMajor"};
    ui::Label lblHistory{*this, "lblHistory",
                         "Briefly describe your familiarity with the medical field."};
    ui::TextBox txtHistory{*this, "txtHistory"};
    ui::Button btnBegin{*this, "btnBegin", "Begin"};
    ui::Button btnCancel{*this, "btnCancel", "Cancel"};

    void btnBegin_Click();
    void btnCancel_Click();
    void recordSubject();

private:
    Run& run_;
    ShellScreens& screens_;
};

}  // namespace orvex
