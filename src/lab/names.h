// The participants and scenarios a command is told to work on (--subject, --setting), held
// against the study before anything is read or written: a name the study does not hold is an
// error listing the names it does, rather than an empty result that looks like a finding. Names
// compare as the study compares them, letter case folded (database/case_fold.h).
#pragma once

#include <string>
#include <vector>

#include "database/backend.h"

namespace orvex::lab {

// Who a name may be: a participant the study holds (registered, or with trials recorded under
// the name), or only a registered one.
enum class Participants { recorded, registered };

// Throws LabError ("No participant named "X". Participants in this study: A, B.") for a name
// that is none of them. Returns every spelling the study holds of the names given (the
// registration's and those its trials were recorded under), for filters that compare exactly;
// empty for none given.
std::vector<std::string> chosenSubjects(db::Connection& connection,
                                        const std::vector<std::string>& names,
                                        Participants participants = Participants::recorded);

// Which scenarios a name may be: any the study holds (its scenario tables, its trials and its
// term orders, so a scenario imported away still names its trials), or only those it can play.
enum class Scenarios { recorded, playable };

// Throws LabError ("No setting named "X". Settings in this study: A, B.") for a name that is
// none of them. Returns every stored spelling of the names given; empty for none given.
std::vector<std::string> chosenSettings(db::Connection& connection,
                                        const std::vector<std::string>& names,
                                        Scenarios scenarios = Scenarios::recorded);

// The one spelling the study stores of the scenario `setting` names (empty for none given), for
// work that must name one scenario exactly, such as removing its rows in one transaction. Throws
// LabError as chosenSettings does, and ("The study holds the scenario X as A, B: give --setting
// as one of them exactly.") when the study stores it in more than one spelling, none of them the
// one given.
std::string storedSetting(db::Connection& connection, const std::string& setting);

}  // namespace orvex::lab
