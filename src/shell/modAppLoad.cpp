#include "shell/modAppLoad.h"

#include <cmath>

#include "core/convert.h"
#include "database/table_use.h"
#include "screens/frmOptions.h"
#include "shell/app.h"
#include "shell/frmLogin.h"

namespace orvex {

void modAppLoad::loadSettingsList() {
    frmLogin& login = app_.login();
    {
        db::TableUse rs(app_.database, "SELECT * FROM [tblAppDefault] ORDER BY [Setting]", true,
                        "opening tblAppDefault table for settings");
        for (; !rs->eof(); rs->moveNext()) login.cboType.addItem(rs->field("Setting").text());
    }
    if (!login.cboType.items().empty()) login.cboType.setText(login.cboType.items().front());
}

namespace {

std::string twoDigits(std::int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

void modAppLoad::loadOptions() {
    frmOptions& options = app_.options();
    db::TableUse rs(app_.database, "SELECT * FROM [tblAppDefault] WHERE [Setting] = ?", true,
                    "Loading options", {app_.currentSetting});
    if (rs->eof()) {
        rs.close();
        app_.host.message("Settings in tblappdefault were somehow deleted",
                          "Weird option load error");
        app_.host.endProgram();
    }
    testLengthSetting = rs->field("TestLengthSetting").text();
    options.hsbLength.setValue(static_cast<std::int16_t>(rs->field("Time").integer()));
    options.hsbRate.setValue(static_cast<std::int16_t>(rs->field("SimRate").integer()));
    options.txtTime[0].setText(twoDigits(rs->field("StartHour").integer()));
    options.txtTime[1].setText(twoDigits(rs->field("StartMin").integer()));
    options.txtInitScore.setText(rs->field("InitScore").text());
    options.txtTestBuffer.setText(rs->field("TestBuffer").text());
    options.txtBeliefBuffer.setText(rs->field("BeliefBuffer").text());
    options.txtTestCost.setText(rs->field("TestCost").text());
    options.txtBeliefCost.setText(rs->field("MaxBeliefCost").text());
    options.txtHealAward.setText(rs->field("HealAward").text());

    auto setWhenYes = [&](const char* field, ui::CheckBox& box) {
        if (rs->field(field).boolean()) box.setValue(1);
    };
    setWhenYes("CyclePatients", options.chkCycle);
    setWhenYes("ShowOptions", options.chkOptionsFrequency);
    setWhenYes("DiagnoseAfterTests", options.chkForce);
    setWhenYes("TimeStopDiagnosis", options.chkStopTime);
    setWhenYes("DiagnoseAllDiseases", options.chkDiagnoseAll);
    setWhenYes("YokeBeliefMeters", options.chkYoke);
    setWhenYes("Normalize", options.chkNormalize);
    setWhenYes("InitToBaseRates", options.chkInitToBaseRates);
    setWhenYes("ViewBaseRates", options.chkBaseRates);
    setWhenYes("ViewSymptomDisease", options.chkSVD);
    setWhenYes("ViewTreatmentDisease", options.chkTreatmentTable);
    setWhenYes("DoTreatments", options.chkTreatments);

    db::Value property = rs->field("TreatmentProperty");
    if (!property.isNull()) {
        double value = property.number();
        bool whole = value == std::floor(value) && (property.isInteger() || property.isDouble());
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
            app_.host.message(
                "Error in TreatmentProperty of options in database file, table tblAppDefault");
            app_.host.endProgram();
        }
    }

    setWhenYes("FeedbackSymptomsP", options.chkFeedbackSymptom);
    setWhenYes("FeedbackTestsResults", options.chkFeedbackTests);
    setWhenYes("FeedbackDiseaseP", options.chkDiseaseProbability);
    setWhenYes("UseNormalizeScore", options.chkUseNormalize);
    setWhenYes("ShowNormalize", options.chkShowNormalize);
    setWhenYes("BestTreatment", options.chkBestTreatment);
}

}  // namespace orvex
