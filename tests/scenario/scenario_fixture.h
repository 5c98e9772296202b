// Small scenario content scripts for the scenario tests, and a way into a scenario without the
// login screen.
#pragma once

#include <string>
#include <vector>

#include "database/value.h"
#include "screens/frmOptions.h"
#include "support/model_run.h"

namespace orvex::testing {

// An options row for the setting: the demo's options, with patient cycling on or off.
inline std::string optionsRow(const std::string& setting, bool cyclePatients = true) {
    return "INSERT INTO [tblAppDefault] VALUES ('" + setting + "', '" + setting +
           "', 5, 4, 8, 0, 2000, 0, 0, 25, 50, 2, " + (cyclePatients ? "1" : "0") +
           ", 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, -1, 1, 1, 1, 0, 0, 1);\n";
}

inline std::string vocabulary(const std::string& type, const std::vector<std::string>& terms) {
    std::string sql;
    for (const auto& term : terms)
        sql += "INSERT INTO [tblVocabulary] ([Type], [Term]) VALUES ('" + type + "', '" + term +
               "');\n";
    return sql;
}

// ", [D1], [D2] ..." for a row of `count` diseases, and ", v1, v2 ..." for its values.
inline std::string diseaseFields(std::size_t count) {
    std::string fields;
    for (std::size_t d = 0; d < count; ++d) fields += ", [D" + std::to_string(d + 1) + "]";
    return fields;
}
inline std::string diseaseValues(const std::vector<int>& values) {
    std::string text;
    for (int v : values) text += ", " + std::to_string(v);
    return text;
}

inline std::string baseRates(const std::string& setting, const std::vector<int>& rates) {
    return "INSERT INTO [tblBaseRates] ([Setting], [Count]" + diseaseFields(rates.size()) +
           ") VALUES ('" + setting + "', " + std::to_string(rates.size()) + diseaseValues(rates) +
           ");\n";
}

inline std::string symptomRows(const std::string& setting,
                               const std::vector<std::vector<int>>& rows) {
    std::string sql;
    for (const auto& row : rows)
        sql += "INSERT INTO [tblDiseaseSymptom] ([Setting], [InitVisible], [Count]" +
               diseaseFields(row.size()) + ") VALUES ('" + setting + "', 0, " +
               std::to_string(row.size()) + diseaseValues(row) + ");\n";
    return sql;
}

inline std::string patientRow(const std::string& name, int height = 70, int weight = 160,
                              const std::string& picture = "p.png",
                              const std::string& intro = "p.txt", bool male = true) {
    return "INSERT INTO [tblPatients] VALUES ('" + name + "', 40, " + (male ? "1" : "0") + ", " +
           std::to_string(height) + ", " + std::to_string(weight) + ", 80, '" + picture + "', '" +
           intro + "');\n";
}

// What the login screen and the options would leave behind, then the scenario load of the
// start-up sequence in its order. Of the stored options, patient cycling and the initial score
// bear on the scenario's modules.
inline void enterScenario(TestDatabase& t, ModelRun& harness, const std::string& subject,
                          const std::string& setting, int settingIndex, bool isNewSubject) {
    harness.run.currentSubject = subject;
    harness.run.currentSetting = setting;
    harness.run.settingIndex = static_cast<std::int16_t>(settingIndex);
    auto options = t.rows(
        "SELECT [CyclePatients], [InitScore] FROM [tblAppDefault] WHERE [Setting] = ?", {setting});
    if (!options.empty()) {
        if (options[0]["CyclePatients"].boolean()) harness.options().chkCycle.setValue(1);
        harness.options().txtInitScore.setText(options[0]["InitScore"].text());
    }
    harness.model.patient.loadPatients();
    harness.model.disease.loadBaseRates();
    harness.model.disease.loadDiseaseSymptomTable();
    harness.model.disease.checkScenario();
    harness.model.patient.checkPatients();
    if (isNewSubject)
        harness.model.disease.loadVocabulary();
    else
        harness.model.disease.restoreTermOrders();
}

inline void enterScenario(TestModel& t, const std::string& subject, const std::string& setting,
                          int settingIndex, bool isNewSubject) {
    enterScenario(t, *t.harness, subject, setting, settingIndex, isNewSubject);
}

}  // namespace orvex::testing
