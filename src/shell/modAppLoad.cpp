/*
 * Prepares what the login and options screens show from the scenario database. The login list
 * offers each Setting of tblAppDefault, and loadOptions then copies the row named by
 * run_.currentSetting into the options screen, so a setting must be chosen by then. Scenario
 * texts, number options and the treatment property are checked on the way, and a fault found ends
 * in the program's stop.
 */
#include "shell/modAppLoad.h"

#include <cmath>

#include "core/convert.h"
#include "database/scenario_files.h"
#include "database/table_use.h"
#include "scenario/modDisease.h"
#include "scenario/option_limits.h"
#include "scenario/scenario_check.h"
#include "screens/frmOptions.h"
#include "shell/frmLogin.h"

namespace orvex {

void modAppLoad::checkScenarioTexts() {
    const std::vector<std::string> faults =
        scenarioTextFaults(db::readScenario(run_.database, "Checking scenario texts"));
    if (!faults.empty()) modDisease::stopForScenario(run_, faults.front());
}

void modAppLoad::loadSettingsList() {
    frmLogin& login = screens_.login();
    {
        db::TableUse rs(run_.database, "SELECT * FROM [tblAppDefault] ORDER BY [Setting]", true,
                        "opening tblAppDefault table for settings");
        // The query's order is the list's order, so the first item below is the first setting by
        // name.
        for (; !rs->eof(); rs->moveNext()) login.cboType.addItem(rs->field("Setting").text());
    }
    // The first setting is preselected. With no rows there is no front item to read, so the box is
    // left as it is.
    if (!login.cboType.items().empty()) login.cboType.setText(login.cboType.items().front());
}

namespace {

// Gives the hour and minute boxes their usual form: 7 becomes "07", 30 stays "30".
std::string twoDigits(std::int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

void modAppLoad::loadOptions() {
    frmOptions& options = screens_.options();
    db::TableUse rs(run_.database, "SELECT * FROM [tblAppDefault] WHERE [Setting] = ?", true,
                    "Loading options", {run_.currentSetting});
    // No row means that the chosen setting is no longer in the table, so there is nothing to load
    // the options from.
    if (rs->eof()) {
        rs.close();
        run_.host.message("Settings in tblappdefault were somehow deleted",
                          "Weird option load error");
        run_.host.endProgram();
    }
    // Startup::loadScenario picks the test times by this value, so the options must be loaded
    // before the scenario.
    run_.testLengthSetting = rs->field("TestLengthSetting").text();
    options.hsbLength.setValue(static_cast<std::int16_t>(rs->field("Time").integer()));
    options.hsbRate.setValue(static_cast<std::int16_t>(rs->field("SimRate").integer()));
    options.txtTime[0].setText(twoDigits(rs->field("StartHour").integer()));
    options.txtTime[1].setText(twoDigits(rs->field("StartMin").integer()));
    // Each entry ties a column to a member pointer for its box. The range check works on the
    // number, while the box receives the stored text.
    for (const auto& number : frmOptions::numberBoxes()) {
        const std::string column(number.column);
        const db::Value stored = rs->field(column);
        // A value the score's arithmetic cannot hold is refused here, before any episode.
        const std::string fault = optionRangeFault("tblAppDefault, setting " + run_.currentSetting,
                                                   column, stored.number());
        if (!fault.empty()) {
            rs.close();
            run_.host.message(fault);
            run_.host.endProgram();
        }
        (options.*number.box).setText(stored.text());
    }

    for (const auto& yesNo : frmOptions::yesNoBoxes()) {
        // An entry with a box is a plain yes/no column. A stored yes ticks the box; a stored no
        // leaves its present state alone.
        if (yesNo.box) {
            if (rs->field(std::string(yesNo.column)).boolean()) (options.*yesNo.box).setValue(1);
            continue;
        }
        // An entry without a box is decoded from TreatmentProperty, one number that sets two check
        // boxes.
        db::Value property = rs->field("TreatmentProperty");
        // A null property leaves both check boxes as they stand and is no error.
        if (property.isNull()) continue;
        double value = property.number();
        // The value must be integral and stored as an integer or a double: a double 1.0 passes,
        // while 0.5 goes to the error branch below.
        bool whole = value == std::floor(value) && (property.isInteger() || property.isDouble());
        // 1 ticks one treatment, 0 clears both boxes and -1 ticks risk, so the two are never both
        // ticked here.
        if (whole && value == 1) {
            options.chkOneTreatment.setValue(1);
            options.chkRisk.setValue(0);
        } else if (whole && value == 0) {
            options.chkOneTreatment.setValue(0);
            options.chkRisk.setValue(0);
        } else if (whole && value == -1) {
            options.chkOneTreatment.setValue(0);
            options.chkRisk.setValue(1);
        } else {
            rs.close();
            run_.host.message(
                "Error in TreatmentProperty of options in database file, table tblAppDefault");
            run_.host.endProgram();
        }
    }
}

}  // namespace orvex
