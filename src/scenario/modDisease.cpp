#include "scenario/modDisease.h"

#include <algorithm>

#include "core/convert.h"
#include "shell/app.h"
#include "shell/frmOptions.h"
#include "shell/frmOrvex.h"

namespace orvex {

namespace {

constexpr const char* lineBreak = "\r\n";

std::string spaces(std::size_t count) { return std::string(count, ' '); }

std::string joined(const std::vector<std::string>& names, std::size_t count) {
    std::string text = names.at(0);
    for (std::size_t i = 1; i < count; ++i) text += "," + names.at(i);
    return text;
}

// Fields "D1" .. "D" & count of the current row. A count beyond the table's columns reads the
// missing ones as 0, so the scenario check can name the fault instead of the loader failing.
std::vector<std::int16_t> diseaseColumns(db::Recordset& rs, int count) {
    std::vector<std::int16_t> values;
    for (int d = 0; d < count; ++d) {
        std::string name = "D" + std::to_string(d + 1);
        std::int64_t value = rs.hasField(name) ? rs.field(name).integer() : 0;
        values.push_back(static_cast<std::int16_t>(value));
    }
    return values;
}

}  // namespace

// ---- Vocabulary and term orders ----

void modDisease::loadVocabulary() {
    int limit = std::min<int>(currentBaseRates().count, maxDiseases);

    auto rs = app_.database.openTable("SELECT [Term] FROM [tblVocabulary] WHERE [Type] = ?", true,
                                      "Retrieving diseases from vocabulary table", {"Disease"});
    if (!rs.eof()) {
        diseaseCount = static_cast<std::int16_t>(std::min(rs.recordCount(), limit));
        diseaseNames.clear();
        for (int d = 0; d < diseaseCount; ++d, rs.moveNext())
            diseaseNames.push_back(rs.field("Term").text());
    }
    rs.close();
    app_.database.closeDatabase();

    rs = app_.database.openTable("SELECT [Term] FROM [tblVocabulary] WHERE [Type] = ?", true,
                                 "Retrieving symptoms from vocabulary table", {"Symptom"});
    if (!rs.eof()) {
        symptomCount = static_cast<std::int16_t>(rs.recordCount());
        symptomNames.clear();
        for (; !rs.eof(); rs.moveNext()) symptomNames.push_back(rs.field("Term").text());
    }
    rs.close();
    app_.database.closeDatabase();

    shuffleTerms(symptomNames, symptomCount);
    shuffleTerms(diseaseNames, diseaseCount);
    checkTermLists(false);
    recordTermOrders();
}

void modDisease::restoreTermOrders() {
    // Names are matched without letter case, as the login matches them.
    auto rs = app_.database.openTable(
        "SELECT [DiseaseOrder], [TestOrder] FROM [SubjectSettings] "
        "WHERE casefold([Subject]) = casefold(?) AND [Setting] = ?",
        true, "Restoring symptom and disease terms", {app_.currentSubject, app_.currentSetting});
    if (rs.eof()) {
        rs.close();
        app_.database.closeDatabase();
        loadVocabulary();
        return;
    }
    diseaseCount = splitTermList(rs.field("DiseaseOrder").text(), diseaseNames);
    symptomCount = splitTermList(rs.field("TestOrder").text(), symptomNames);
    rs.close();
    app_.database.closeDatabase();
    checkTermLists(true);
}

void modDisease::shuffleTerms(std::vector<std::string>& list, int count) {
    for (int i = 0; i < count; ++i) {
        double r = app_.random.uniform();
        int j = i + static_cast<int>(r * (count - i));
        std::swap(list.at(i), list.at(j));
    }
}

void modDisease::recordTermOrders() {
    auto rs = app_.database.openTable("SubjectSettings", false,
                                      "Recording symptom and disease terminology");
    rs.addNew();
    rs.setField("Subject", app_.currentSubject);
    rs.setField("Setting", app_.currentSetting);
    // Only the names of the setting's symptom rows are stored: they are its tests.
    rs.setField("TestOrder", joined(symptomNames, symptomRowCount));
    rs.setField("DiseaseOrder", joined(diseaseNames, diseaseCount));
    rs.update();
    rs.close();
    app_.database.closeDatabase();
}

std::int16_t modDisease::splitTermList(const std::string& text, std::vector<std::string>& list) {
    // The list grows six entries at a time, as the stored lists are short.
    std::size_t top = 6;
    list.assign(top + 1, std::string());
    std::size_t start = 0;
    std::size_t k = static_cast<std::size_t>(-1);
    for (std::size_t p = text.find(','); p != std::string::npos; p = text.find(',', start)) {
        ++k;
        if (k == top) {
            top += 6;
            list.resize(top + 1);
        }
        list[k] = trimmed(text.substr(start, p - start));
        start = p + 1;
    }
    ++k;
    // A single name is kept exactly as stored, blanks included.
    list[k] = start == 0 ? text : trimmed(text.substr(start));
    list.resize(k + 1);
    return static_cast<std::int16_t>(k + 1);
}

// ---- Base rates and disease-symptom table ----

void modDisease::loadBaseRates() {
    auto rs = app_.database.openTable("SELECT * FROM [tblBaseRates] ORDER BY [Setting]", true,
                                      "Opening base rates");
    if (!rs.eof()) {
        settingCount = static_cast<std::int16_t>(rs.recordCount());
        baseRateRows.clear();
        for (; !rs.eof(); rs.moveNext()) {
            BaseRateRow row;
            row.setting = rs.field("Setting").text();
            row.count = static_cast<std::int16_t>(rs.field("Count").integer());
            row.rates = diseaseColumns(rs, row.count);
            baseRateRows.push_back(std::move(row));
        }
    }
    rs.close();
    app_.database.closeDatabase();
}

void modDisease::loadDiseaseSymptomTable() {
    auto rs = app_.database.openTable("SELECT * FROM [tblDiseaseSymptom] WHERE [Setting] = ?", true,
                                      "Retrieving Disease vs Symptom Table", {app_.currentSetting});
    if (rs.eof()) {
        rs.close();
        app_.database.closeDatabase();
        app_.host.message("No Disease Symptom Table for setting " + app_.currentSetting, "Error");
        app_.host.endProgram();
    }
    symptomRowCount = static_cast<std::int16_t>(rs.recordCount());
    symptomRows.clear();
    for (; !rs.eof(); rs.moveNext()) {
        SymptomRow row;
        row.initVisible = rs.field("InitVisible").boolean();
        row.count = static_cast<std::int16_t>(rs.field("Count").integer());
        row.probabilities = diseaseColumns(rs, row.count);
        symptomRows.push_back(std::move(row));
    }
    diseaseColumnCount = symptomRows.front().count;
    rs.close();
    app_.database.closeDatabase();
}

const BaseRateRow& modDisease::currentBaseRates() const {
    return baseRateRows.at(app_.settingIndex);
}

// ---- Scenario checks ----

void modDisease::stopForScenario(const std::string& problem) {
    app_.host.message(problem, "Scenario data error");
    app_.host.endProgram();
}

void modDisease::checkScenario() {
    const std::string setting = "setting \"" + app_.currentSetting + "\"";
    if (app_.settingIndex < 0 || app_.settingIndex >= static_cast<int>(baseRateRows.size()))
        stopForScenario("tblBaseRates has no row for " + setting + " (position " +
                        std::to_string(app_.settingIndex + 1) + " of the sorted settings).");

    const BaseRateRow& base = currentBaseRates();
    if (base.count < 1 || base.count > maxDiseases)
        stopForScenario("tblBaseRates gives " + setting + " " + std::to_string(base.count) +
                        " diseases (Count); from 1 to " + std::to_string(maxDiseases) +
                        " are possible.");
    int sum = 0;
    for (int d = 0; d < base.count; ++d) {
        int rate = base.rates[d];
        if (rate < 0 || rate > 100)
            stopForScenario("tblBaseRates gives " + setting + " the base rate " +
                            std::to_string(rate) + " in D" + std::to_string(d + 1) +
                            "; base rates are percentages from 0 to 100.");
        sum += rate;
    }

    if (symptomRowCount > maxSymptomRows)
        stopForScenario("tblDiseaseSymptom holds " + std::to_string(symptomRowCount) +
                        " symptom rows for " + setting + "; at most " +
                        std::to_string(maxSymptomRows) + " fit the test rows of the screen.");
    for (int s = 0; s < symptomRowCount; ++s) {
        const SymptomRow& row = symptomRows[s];
        std::string where = "row " + std::to_string(s + 1) + " of " + setting;
        if (row.count < base.count)
            stopForScenario("tblDiseaseSymptom fills " + std::to_string(row.count) +
                            " disease columns (Count) in " + where + ", which has " +
                            std::to_string(base.count) + " diseases in tblBaseRates.");
        for (int d = 0; d < row.count; ++d) {
            int p = row.probabilities[d];
            if (p < 0 || p > 100)
                stopForScenario("tblDiseaseSymptom gives the probability " + std::to_string(p) +
                                " in D" + std::to_string(d + 1) + " of " + where +
                                "; probabilities are percentages from 0 to 100.");
        }
    }

    // Uneven rates still work: some draws keep the previous disease and the posteriors are
    // taken from the rates as they stand, so the moderator is told and the run goes on.
    if (sum != 100)
        app_.host.message("The base rates of " + setting + " in tblBaseRates add up to " +
                              std::to_string(sum) + ", not 100; they are used as they stand.",
                          "Scenario data warning");
}

void modDisease::checkTermLists(bool restored) {
    const std::string setting = "setting \"" + app_.currentSetting + "\"";
    const int diseases = currentBaseRates().count;
    auto stored = [&](const char* field) {
        return std::string("SubjectSettings: the stored ") + field + " of subject \"" +
               app_.currentSubject + "\" for " + setting;
    };
    if (diseaseCount < diseases)
        stopForScenario(restored
            ? stored("DiseaseOrder") + " names " + std::to_string(diseaseCount) +
                  " diseases; tblBaseRates gives the setting " + std::to_string(diseases) + "."
            : "tblVocabulary holds " + std::to_string(diseaseCount) + " disease terms; " +
                  setting + " has " + std::to_string(diseases) + " diseases in tblBaseRates.");
    if (symptomCount < symptomRowCount)
        stopForScenario(restored
            ? stored("TestOrder") + " names " + std::to_string(symptomCount) +
                  " tests; tblDiseaseSymptom holds " + std::to_string(symptomRowCount) +
                  " symptom rows for the setting."
            : "tblVocabulary holds " + std::to_string(symptomCount) + " symptom terms; " +
                  setting + " has " + std::to_string(symptomRowCount) +
                  " symptom rows in tblDiseaseSymptom.");
}

// ---- Texts of the scenario tables ----

std::string modDisease::baseRatesText() const {
    const BaseRateRow& base = currentBaseRates();
    std::string text;
    for (int d = 0; d < base.count; ++d)
        text += spaces(d == 0 ? 4 : 14) + percentAsProbability(base.rates[d]);
    return text + spaces(5) + "Base Rates";
}

std::string modDisease::symptomDiseaseText() {
    // Each disease name fills a column of 15 characters over its column of values.
    std::string heading = " ";
    for (int d = 0; d < diseaseCount; ++d) {
        std::size_t length = utf8Length(diseaseNames[d]);
        heading += diseaseNames[d] + spaces(length < 15 ? 15 - length : 0);
    }
    app_.main().lblSvD.setCaption(heading);

    std::string body;
    for (int s = 0; s < symptomRowCount; ++s) {
        const SymptomRow& row = symptomRows[s];
        for (int d = 0; d < row.count; ++d)
            body += spaces(d == 0 ? 4 : 14) + percentAsProbability(row.probabilities[d]);
        body += spaces(5) + symptomNames.at(s) + lineBreak;
    }
    return body;
}

std::string modDisease::symptomDiseaseSummary() const {
    std::string text = spaces(2);
    for (int d = 0; d < diseaseCount; ++d)
        text += utf8Prefix(diseaseNames[d], 1) + spaces(d % 2 == 0 ? 6 : 5);
    text += lineBreak;
    for (const SymptomRow& row : symptomRows) {
        for (int d = 0; d < row.count; ++d) text += percentAsProbability(row.probabilities[d]) + " ";
        text += lineBreak;
    }
    return text;
}

void modDisease::showScenarioTables() {
    frmOrvex& main = app_.main();
    frmOptions& options = app_.options();
    main.lblSvD.setVisible(false);
    if (options.chkBaseRates.checked()) {
        main.lblBaseRates.setCaption(baseRatesText());
        main.lblBaseRates.setVisible(true);
        main.lblSvD.setVisible(true);
    } else {
        main.lblBaseRates.setVisible(false);
    }
    main.txtSvD.setText(symptomDiseaseText());
    if (options.chkSVD.checked()) {
        main.lblSvD.setVisible(true);
        main.txtSvD.setVisible(true);
    } else {
        main.txtSvD.setVisible(false);
    }
}

}  // namespace orvex
