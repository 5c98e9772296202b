/*
 * Loads the scenario's base rates, disease-symptom probabilities and term names, checks them, and
 * turns them into the texts shown on screen. Names and probabilities are joined by position only:
 * shuffling the name lists is what gives a participant their own wording, and the stored order
 * brings the same wording back later. The base rates and the symptom table must be loaded before
 * the terms, since the term code uses the counts of both. Faults found by the checks end the
 * program through stopForScenario.
 */
#include "scenario/modDisease.h"

#include <algorithm>

#include "core/convert.h"
#include "database/participants.h"
#include "database/table_use.h"
#include "scenario/scenario_check.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

namespace {

constexpr const char* lineBreak = "\r\n";

std::string spaces(std::size_t count) { return std::string(count, ' '); }

// Joins the first `count` names with commas, the form splitTermList reads back: 3 of {a, b, c, d}
// gives "a,b,c". The list must hold at least `count` names and never be empty, or at() throws.
std::string joined(const std::vector<std::string>& names, std::size_t count) {
    std::string text = names.at(0);
    for (std::size_t i = 1; i < count; ++i) text += "," + names.at(i);
    return text;
}

// Fields "D1" .. "D" & count of the current row, narrowed for the model and as stored. A count
// beyond the table's columns reads the missing ones as 0 and keeps them as missing, so the
// scenario check can name the fault instead of the loader failing.
std::vector<std::int16_t> diseaseColumns(db::Recordset& rs, int count,
                                         std::vector<StoredCell>& stored) {
    std::vector<std::int16_t> values;
    stored.clear();
    for (int d = 0; d < count; ++d) {
        std::string name = "D" + std::to_string(d + 1);
        // An absent column gives an empty cell, which goes into the values as 0 but stays empty in
        // `stored`; the two lists keep the same length.
        StoredCell cell = rs.hasField(name) ? StoredCell(rs.field(name)) : std::nullopt;
        values.push_back(static_cast<std::int16_t>(cell ? cell->integer() : 0));
        stored.push_back(std::move(cell));
    }
    return values;
}

// Count as stored, narrowed as the model holds it; a count far out of range reads as none, so
// no loader reserves room for it.
std::int16_t diseaseCountOf(const db::Value& stored) {
    // Compared at 64 bits before narrowing, so a huge count cannot wrap into a plausible small
    // one: 64 is kept, 65 and -1 become 0.
    const std::int64_t count = stored.integer();
    return count < 0 || count > 64 ? std::int16_t(0) : static_cast<std::int16_t>(count);
}

}  // namespace

// ---- Vocabulary and term orders ----

void modDisease::loadVocabulary() {
    termsDrawn = true;
    // The vocabulary may list more diseases than the scenario uses. With a base-rate count of 3
    // and ten vocabulary rows, three names are read.
    int limit = std::min<int>(currentBaseRates().count, maxDiseases);

    {
        db::TableUse rs(run_.database, "SELECT [Term] FROM [tblVocabulary] WHERE [Type] = ?", true,
                        "Retrieving diseases from vocabulary table", {"Disease"});
        // When no row is found, the names and count keep their earlier values, and the checks
        // below judge those.
        if (!rs->eof()) {
            diseaseCount = static_cast<std::int16_t>(std::min(rs->recordCount(), limit));
            diseaseNames.clear();
            for (int d = 0; d < diseaseCount; ++d, rs->moveNext())
                diseaseNames.push_back(rs->field("Term").text());
        }
    }
    {
        db::TableUse rs(run_.database, "SELECT [Term] FROM [tblVocabulary] WHERE [Type] = ?", true,
                        "Retrieving symptoms from vocabulary table", {"Symptom"});
        if (!rs->eof()) {
            // Unlike the diseases, symptoms are not capped here: all of them take part in the
            // shuffle, and the first symptomRowCount of them end up on the table's rows.
            symptomCount = static_cast<std::int16_t>(rs->recordCount());
            symptomNames.clear();
            for (; !rs->eof(); rs->moveNext()) symptomNames.push_back(rs->field("Term").text());
        }
    }

    // Judged in stored order, so the message names the term's row.
    const std::string names = termNameFault(
        run_.currentSetting,
        std::vector<std::string>(
            diseaseNames.begin(),
            diseaseNames.begin() + std::min<std::size_t>(diseaseCount, diseaseNames.size())),
        std::vector<std::string>(
            symptomNames.begin(),
            symptomNames.begin() + std::min<std::size_t>(symptomCount, symptomNames.size())));
    if (!names.empty()) stopForScenario(run_, names);

    // Both shuffles draw from the run's one generator, so changing their order would give other
    // wordings for the same seed.
    shuffleTerms(symptomNames, symptomCount);
    shuffleTerms(diseaseNames, diseaseCount);
    // Must precede recordTermOrders, so that lists that fail the checks are not stored for the
    // participant.
    checkTermLists(false);
    recordTermOrders();
}

void modDisease::restoreTermOrders() {
    // Names are matched without letter case, as the login matches them.
    db::TableUse rs(run_.database,
                    "SELECT [DiseaseOrder], [TestOrder] FROM [SubjectSettings] "
                    "WHERE casefold([Subject]) = casefold(?) AND [Setting] = ?",
                    true, "Restoring symptom and disease terms",
                    {run_.currentSubject, run_.currentSetting});
    // No stored order means the participant is new to this scenario: the terms are drawn and
    // recorded now. The lookup is closed first, as loadVocabulary opens tables of its own.
    if (rs->eof()) {
        rs.close();
        loadVocabulary();
        return;
    }
    const std::string diseases = rs->field("DiseaseOrder").text();
    const std::string tests = rs->field("TestOrder").text();
    rs.close();
    takeStoredOrders(diseases, tests);
}

// Replaces both lists and their counts together. The symptom list then holds just the names that
// were stored, not the whole vocabulary.
void modDisease::takeStoredOrders(const std::string& diseases, const std::string& tests) {
    diseaseCount = splitTermList(diseases, diseaseNames);
    symptomCount = splitTermList(tests, symptomNames);
    checkTermLists(true);
}

// Shuffles the first `count` entries in place by swapping each with one from its own position
// onward. With count 4, i = 1 and r = 0.5, j is 1 + int(1.5) = 2. r must stay below 1, or j would
// reach `count`. The last entry can only swap with itself but still takes a draw, so a call uses
// exactly `count` draws, which anything replaying the generator depends on.
void modDisease::shuffleTerms(std::vector<std::string>& list, int count) {
    for (int i = 0; i < count; ++i) {
        double r = run_.random.uniform();
        int j = i + static_cast<int>(r * (count - i));
        std::swap(list.at(i), list.at(j));
    }
}

void modDisease::recordTermOrders() {
    // Only the names of the setting's symptom rows are stored: they are its tests.
    const db::TermOrders drawn{joined(symptomNames, symptomRowCount),
                               joined(diseaseNames, diseaseCount)};
    const db::TermOrders stored =
        db::storeTermOrders(run_.database, run_.currentSubject, run_.currentSetting, drawn,
                            "Recording symptom and disease terminology");
    // Another station stored this participant's orders of the scenario at the same moment:
    // this one shows them too, as they are the ones recorded.
    if (stored.testOrder != drawn.testOrder || stored.diseaseOrder != drawn.diseaseOrder)
        takeStoredOrders(stored.diseaseOrder, stored.testOrder);
}

// Splits at commas and returns the number of names: "a, b,c" gives a, b and c, and 3. An empty
// text gives one empty name and 1, not an empty list.
std::int16_t modDisease::splitTermList(const std::string& text, std::vector<std::string>& list) {
    // The list grows six entries at a time, as the stored lists are short.
    std::size_t top = 6;
    list.assign(top + 1, std::string());
    std::size_t start = 0;
    // Starts one below zero by unsigned wrap-around, so the first increment gives index 0.
    std::size_t k = static_cast<std::size_t>(-1);
    for (std::size_t p = text.find(','); p != std::string::npos; p = text.find(',', start)) {
        ++k;
        // Grows as soon as the last slot is reached, which leaves room for the name after the
        // final comma, stored once the loop is over.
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
    // The sort order matters: run_.settingIndex is a position in the sorted scenario list and is
    // used directly as an index into these rows.
    db::TableUse rs(run_.database, "SELECT * FROM [tblBaseRates] ORDER BY [Setting]", true,
                    "Opening base rates");
    if (!rs->eof()) {
        settingCount = static_cast<std::int16_t>(rs->recordCount());
        baseRateRows.clear();
        for (; !rs->eof(); rs->moveNext()) {
            BaseRateRow row;
            row.setting = rs->field("Setting").text();
            // The stored cells are kept beside the narrowed numbers, so checkScenario can judge
            // what the table really holds.
            row.storedCount = rs->field("Count");
            row.count = diseaseCountOf(*row.storedCount);
            row.rates = diseaseColumns(*rs, row.count, row.storedRates);
            baseRateRows.push_back(std::move(row));
        }
    }
}

void modDisease::loadDiseaseSymptomTable() {
    db::TableUse rs(run_.database, "SELECT * FROM [tblDiseaseSymptom] WHERE [Setting] = ?", true,
                    "Retrieving Disease vs Symptom Table", {run_.currentSetting});
    if (rs->eof()) {
        rs.close();
        run_.host.message("No Disease Symptom Table for setting " + run_.currentSetting, "Error");
        run_.host.endProgram();
    }
    symptomRowCount = static_cast<std::int16_t>(rs->recordCount());
    symptomRows.clear();
    for (; !rs->eof(); rs->moveNext()) {
        SymptomRow row;
        row.initVisible = rs->field("InitVisible").boolean();
        row.storedCount = rs->field("Count");
        row.count = diseaseCountOf(*row.storedCount);
        row.probabilities = diseaseColumns(*rs, row.count, row.storedProbabilities);
        symptomRows.push_back(std::move(row));
    }
    // Taken from the first row alone; each row also keeps its own count.
    diseaseColumnCount = symptomRows.front().count;
}

// The reference points into baseRateRows and is invalid once loadBaseRates fills the list again.
// Before a scenario is chosen the index is -1 and at() throws.
const BaseRateRow& modDisease::currentBaseRates() const {
    return baseRateRows.at(run_.settingIndex);
}

// One starting value per disease, in the order of diseaseNames: the scenario's base rates in
// percent, or all zeros.
std::vector<int> modDisease::initialMeters(bool initToBaseRates) const {
    std::vector<int> meters;
    for (int i = 0; i < diseaseCount; ++i)
        meters.push_back(initToBaseRates ? currentBaseRates().rates.at(i) : 0);
    return meters;
}

// ---- Scenario checks ----

void modDisease::stopForScenario(Run& run, const std::string& problem) {
    run.host.message(problem, "Scenario data error");
    run.host.endProgram();
}

void modDisease::checkScenario() {
    const ScenarioVerdict verdict =
        checkScenarioTables(run_.currentSetting, run_.settingIndex, baseRateRows, symptomRows);
    // A fault ends the program, whereas a warning is only shown and the run goes on.
    if (!verdict.fault.empty()) stopForScenario(run_, verdict.fault);
    if (!verdict.warning.empty()) run_.host.message(verdict.warning, "Scenario data warning");
}

void modDisease::checkTermLists(bool restored) {
    const std::string fault =
        termListFault({run_.currentSetting, run_.currentSubject, restored, diseaseCount,
                       currentBaseRates().count, symptomCount, symptomRowCount});
    if (!fault.empty()) stopForScenario(run_, fault);
    // Restored names were split at commas and so cannot contain one. Freshly drawn names are about
    // to be joined with commas, and one holding a comma would come back as two.
    if (restored) return;
    // Every symptom term may be dealt to a stored position, so all of them are judged.
    const std::vector<std::string> diseases(
        diseaseNames.begin(),
        diseaseNames.begin() + std::min<std::size_t>(diseaseCount, diseaseNames.size()));
    const std::string comma = termCommaFault(run_.currentSetting, diseases, symptomNames);
    if (!comma.empty()) stopForScenario(run_, comma);
}

// ---- Texts of the scenario tables ----

std::string modDisease::baseRatesText() const {
    // The first value is indented by 4 blanks and later ones by 14, the same spacing as in
    // symptomDiseaseText, so the base rates line up with the columns of the symptom table.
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
        // Counted in characters, not bytes, so accented names still line up. A name of 5
        // characters gets 10 blanks; one of 15 or more gets none.
        std::size_t length = utf8Length(diseaseNames[d]);
        heading += diseaseNames[d] + spaces(length < 15 ? 15 - length : 0);
    }
    // A side effect to keep in mind: the heading goes straight to its label, and only the body is
    // returned.
    scenarioTables(screens_).lblSvD.setCaption(heading);

    std::string body;
    for (int s = 0; s < symptomRowCount; ++s) {
        const SymptomRow& row = symptomRows[s];
        for (int d = 0; d < row.count; ++d)
            body += spaces(d == 0 ? 4 : 14) + percentAsProbability(row.probabilities[d]);
        // Row s takes the name at position s, which is how the shuffled order assigns names to
        // probabilities.
        body += spaces(5) + symptomNames.at(s) + lineBreak;
    }
    return body;
}

std::string modDisease::symptomDiseaseSummary() const {
    std::string text = spaces(2);
    // Only the first character of each disease name is used, followed by 6 and 5 blanks in turn to
    // sit over the narrower columns below.
    for (int d = 0; d < diseaseCount; ++d)
        text += utf8Prefix(diseaseNames[d], 1) + spaces(d % 2 == 0 ? 6 : 5);
    text += lineBreak;
    for (const SymptomRow& row : symptomRows) {
        for (int d = 0; d < row.count; ++d)
            text += percentAsProbability(row.probabilities[d]) + " ";
        text += lineBreak;
    }
    return text;
}

void modDisease::showScenarioTables() {
    const ScenarioTables tables = scenarioTables(screens_);
    frmOptions& options = screens_.options();
    // The heading belongs to both tables, so it starts hidden and whichever table is switched on
    // shows it again.
    tables.lblSvD.setVisible(false);
    if (options.chkBaseRates.checked()) {
        tables.lblBaseRates.setCaption(baseRatesText());
        tables.lblBaseRates.setVisible(true);
        tables.lblSvD.setVisible(true);
    } else {
        tables.lblBaseRates.setVisible(false);
    }
    // Done even when the symptom table is switched off, because this call also fills the heading
    // that the base rates need when shown alone.
    tables.txtSvD.setText(symptomDiseaseText());
    if (options.chkSVD.checked()) {
        tables.lblSvD.setVisible(true);
        tables.txtSvD.setVisible(true);
    } else {
        tables.txtSvD.setVisible(false);
    }
}

}  // namespace orvex
