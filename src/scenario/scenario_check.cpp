/*
 * Judges the loaded tables of a scenario and words what would stop it, naming the place so that
 * the cell can be found. The functions keep no state and share small helpers: wholeNumber reads a
 * cell strictly, describe tells what it holds, and cellAt and countCell prefer the stored cell to
 * the narrowed number. Most stop at the first fault and return an empty string when there is none;
 * checkScenarioTables returns a verdict that can carry a warning instead, and scenarioTextFaults
 * gathers every fault. Positions count from 0 in the code and from 1 in the messages.
 */
#include "scenario/scenario_check.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "core/convert.h"
#include "run/limits.h"
#include "scenario/modDisease.h"

namespace orvex {

namespace {

std::string settingText(const std::string& setting) { return "setting \"" + setting + "\""; }

// The whole number a stored cell holds; none for a missing column, an empty cell, a text or a
// fraction, which the loaders would otherwise read as 0 or round without a word.
std::optional<std::int64_t> wholeNumber(const StoredCell& cell) {
    // A double passes only if it has no fraction: 20.0 gives 20, 20.5 gives none. NaN fails the
    // comparison with itself and infinity fails the size test. Below 9e15 a double still holds
    // each whole number exactly, so the cast neither overflows nor changes the value.
    if (!cell) return std::nullopt;
    if (cell->isInteger()) return cell->integer();
    if (cell->isDouble()) {
        double v = cell->number();
        if (std::trunc(v) == v && std::fabs(v) < 9e15) return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

// What a cell holds, as the researcher would see it in the table.
std::string describe(const StoredCell& cell) {
    // Each answer is a phrase that continues a sentence ending in the column's name, as in "column
    // Count is empty". The missing column must be ruled out first, since the later tests read the
    // cell.
    if (!cell) return "does not exist";
    if (cell->isNull() || (cell->isText() && cell->text().empty())) return "is empty";
    if (cell->isText()) return "holds the text \"" + cell->text() + "\"";
    return "holds " + cell->text();
}

// The cell a row holds at d: as stored when the row was read from the table, else its value.
StoredCell cellAt(const std::vector<StoredCell>& stored, const std::vector<std::int16_t>& values,
                  int d) {
    // The stored cell wins because the 16-bit value may already have lost a fraction or a text.
    // Rows built without a table have no stored cells and fall back to their values; at() throws
    // if the row has fewer values than its count promises.
    if (d < static_cast<int>(stored.size())) return stored[d];
    return db::Value(static_cast<std::int64_t>(values.at(d)));
}

// Empty or blanks only: nothing the participant could read.
bool isBlank(std::string_view text) { return trimmed(text).empty(); }

// The fault of a whole percentage cell, as a phrase after its place; empty when sound.
std::string percentFault(const StoredCell& cell, const char* what) {
    // A missing column or an empty cell gives no number and so counts as a fault, not as 0
    // percent. The phrase starts with a blank because the caller joins it straight to the place.
    const std::optional<std::int64_t> value = wholeNumber(cell);
    if (value && *value >= 0 && *value <= 100) return {};
    return " " + describe(cell) + "; " + what + " are whole percentages from 0 to 100.";
}

// The same preference as in cellAt, for the single Count cell: the loaded count stands in only
// when the row carries no stored one.
StoredCell countCell(const StoredCell& stored, std::int16_t count) {
    return stored ? stored : StoredCell(db::Value(static_cast<std::int64_t>(count)));
}

}  // namespace

ScenarioVerdict checkScenarioTables(const std::string& settingName, int settingIndex,
                                    const std::vector<BaseRateRow>& baseRateRows,
                                    const std::vector<SymptomRow>& symptomRows) {
    const std::string setting = settingText(settingName);
    ScenarioVerdict verdict;
    // Returns a copy of the verdict, so that a check can record its fault and leave in one
    // statement. The warning is filled in only after the last check, so a verdict with a fault has
    // an empty warning.
    auto fault = [&verdict](std::string text) {
        verdict.fault = std::move(text);
        return verdict;
    };

    // The position must be proved before it is used as an index below; a setting that sorts after
    // the last base-rate row ends here.
    if (settingIndex < 0 || settingIndex >= static_cast<int>(baseRateRows.size()))
        return fault("tblBaseRates has no row for " + setting + " (position " +
                     std::to_string(settingIndex + 1) + " of the sorted settings).");

    const BaseRateRow& base = baseRateRows[settingIndex];
    const std::string baseRow = "tblBaseRates, row " + std::to_string(settingIndex + 1) +
                                " sorted by Setting (the row of " + setting + "), column ";
    const StoredCell baseCount = countCell(base.storedCount, base.count);
    const std::optional<std::int64_t> diseases = wholeNumber(baseCount);
    if (!diseases)
        return fault(baseRow + "Count " + describe(baseCount) +
                     "; it must be the number of the setting's diseases.");
    // At least one disease is required, so the loops and comparisons below work with a setting
    // that has something to draw.
    if (*diseases < 1 || *diseases > maxDiseases)
        return fault("tblBaseRates gives " + setting + " " + std::to_string(*diseases) +
                     " diseases (Count); from 1 to " + std::to_string(maxDiseases) +
                     " are possible.");
    int sum = 0;
    for (int d = 0; d < base.count; ++d) {
        const StoredCell cell = cellAt(base.storedRates, base.rates, d);
        const std::optional<std::int64_t> rate = wholeNumber(cell);
        // Both ends are allowed: a rate of 0 or 100 is sound. The total is not judged here, as a
        // sum other than 100 leads to a warning and not to a fault.
        if (!rate || *rate < 0 || *rate > 100)
            return fault(baseRow + "D" + std::to_string(d + 1) + " " + describe(cell) +
                         "; base rates are whole percentages from 0 to 100.");
        sum += static_cast<int>(*rate);
    }

    const int rows = static_cast<int>(symptomRows.size());
    if (rows > maxSymptomRows)
        return fault("tblDiseaseSymptom holds " + std::to_string(rows) + " symptom rows for " +
                     setting + "; at most " + std::to_string(maxSymptomRows) +
                     " fit the test rows of the screen.");
    for (int s = 0; s < rows; ++s) {
        const SymptomRow& row = symptomRows[s];
        const std::string where = "row " + std::to_string(s + 1) + " of " + setting;
        const std::string column = "tblDiseaseSymptom, " + where + ", column ";
        const StoredCell rowCount = countCell(row.storedCount, row.count);
        const std::optional<std::int64_t> filled = wholeNumber(rowCount);
        // row.count is 16 bits wide, so a stored count above 32767 cannot be the number it holds;
        // refusing it here keeps the comparison below meaningful. A count of 0 passes this test
        // and fails the next one, because the setting has at least one disease by now.
        if (!filled || *filled > std::numeric_limits<std::int16_t>::max())
            return fault(column + "Count " + describe(rowCount) +
                         "; it must be the number of disease columns filled in the row.");
        // Each disease of the setting needs a probability for this symptom. More columns than
        // diseases are accepted: with 4 diseases a row that fills 6 passes, one that fills 3 does
        // not.
        if (row.count < base.count)
            return fault("tblDiseaseSymptom fills " + std::to_string(*filled) +
                         " disease columns (Count) in " + where + ", which has " +
                         std::to_string(base.count) + " diseases in tblBaseRates.");
        // Runs to the row's own count, not the setting's, so a bad probability is refused even in
        // a filled column beyond the last disease.
        for (int d = 0; d < row.count; ++d) {
            const StoredCell cell = cellAt(row.storedProbabilities, row.probabilities, d);
            const std::optional<std::int64_t> p = wholeNumber(cell);
            if (!p || *p < 0 || *p > 100)
                return fault(column + "D" + std::to_string(d + 1) + " " + describe(cell) +
                             "; probabilities are whole percentages from 0 to 100.");
        }
    }

    // Both warnings leave a scenario that runs; the moderator is told once, at start-up.
    std::string warning;
    // The row is taken by position, so a row of another name (an extra setting that sorts
    // earlier, a name spelt otherwise) gives this setting another scenario's rates.
    if (base.setting != settingName)
        warning = "The base rates of " + setting + " are taken from the row of setting \"" +
                  base.setting + "\" in tblBaseRates, the row at the setting's position " +
                  std::to_string(settingIndex + 1) + " in the sorted list.";
    // Uneven rates still work: some draws keep the previous disease and the posteriors are
    // taken from the rates as they stand.
    if (sum != 100) {
        // Both warnings can apply to one scenario; the empty line keeps them apart as two
        // paragraphs.
        if (!warning.empty()) warning += "\n\n";
        warning += "The base rates of " + setting + " in tblBaseRates add up to " +
                   std::to_string(sum) + ", not 100; they are used as they stand.";
    }
    verdict.warning = warning;
    return verdict;
}

// The counts are compared in the same way for both sources, but the message blames the stored
// orders of the subject when the lists were restored and the vocabulary otherwise. Surplus names
// are a fault only for restored diseases: with 4 diseases, 5 vocabulary terms pass and 5 stored
// names do not. Surplus symptom names pass in either case.
std::string termListFault(const TermListCounts& c) {
    const std::string setting = settingText(c.setting);
    auto stored = [&](const char* field) {
        return std::string("SubjectSettings: the stored ") + field + " of subject \"" + c.subject +
               "\" for " + setting;
    };
    if (c.diseaseNames < c.diseases)
        return c.restored ? stored("DiseaseOrder") + " names " + std::to_string(c.diseaseNames) +
                                " diseases; tblBaseRates gives the setting " +
                                std::to_string(c.diseases) + "."
                          : "tblVocabulary holds " + std::to_string(c.diseaseNames) +
                                " disease terms; " + setting + " has " +
                                std::to_string(c.diseases) + " diseases in tblBaseRates.";
    // More stored names than diseases: the Count was lowered after the participant's orders
    // were stored; the names would no longer match the base rates' columns.
    if (c.restored && c.diseaseNames > c.diseases)
        return stored("DiseaseOrder") + " names " + std::to_string(c.diseaseNames) +
               " diseases; tblBaseRates now gives the setting " + std::to_string(c.diseases) +
               " (Count).";
    if (c.symptomNames < c.symptomRows)
        return c.restored
                   ? stored("TestOrder") + " names " + std::to_string(c.symptomNames) +
                         " tests; tblDiseaseSymptom holds " + std::to_string(c.symptomRows) +
                         " symptom rows for the setting."
                   : "tblVocabulary holds " + std::to_string(c.symptomNames) + " symptom terms; " +
                         setting + " has " + std::to_string(c.symptomRows) +
                         " symptom rows in tblDiseaseSymptom.";
    return {};
}

std::string termCommaFault(const std::string& setting, const std::vector<std::string>& diseaseTerms,
                           const std::vector<std::string>& symptomTerms) {
    // Walks pointers to the two lists, so nothing is copied and the address tells which kind of
    // term the message must name.
    for (const auto* terms : {&diseaseTerms, &symptomTerms})
        for (const std::string& term : *terms)
            if (term.find(',') != std::string::npos)
                return "tblVocabulary: the " +
                       std::string(terms == &diseaseTerms ? "disease" : "symptom") + " term \"" +
                       term +
                       "\" holds a comma, which separates the names of the term orders "
                       "stored for each participant; " +
                       settingText(setting) + " cannot use it. Rename the term without a comma.";
    return {};
}

std::string storedTextFault(std::string_view text) {
    // The NUL byte needs a search of its own because it is valid UTF-8. The search goes by the
    // view's length and so looks past the first NUL; for "ab", NUL, "c" it finds offset 2 and
    // reports byte 3.
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        return "holds a NUL byte at byte " + std::to_string(nul + 1) +
               "; texts are UTF-8 without NUL bytes";
    const std::size_t bad = invalidUtf8At(text);
    if (bad != std::string_view::npos)
        return "is not valid UTF-8 (byte " + std::to_string(bad + 1) +
               "); texts are stored as UTF-8";
    return {};
}

std::vector<std::string> scenarioTextFaults(const db::ScenarioContent& content) {
    std::vector<std::string> faults;
    for (const db::TableRows& rows : content.tables)
        for (std::size_t f = 0; f < rows.table->fields.size(); ++f) {
            if (rows.table->fields[f].type != db::FieldType::Text) continue;
            for (std::size_t i = 0; i < rows.rows.size(); ++i) {
                const db::Value& cell = rows.rows[i].at(f);
                // A text column can also hold an empty cell or a number; neither has bytes to
                // judge.
                if (!cell.isText()) continue;
                const std::string fault = storedTextFault(cell.text());
                if (!fault.empty())
                    faults.push_back(rows.rowText(i) + ", column " +
                                     std::string(rows.table->fields[f].field) + " " + fault + ".");
            }
        }
    return faults;
}

std::string termNameFault(const std::string& setting, const std::vector<std::string>& diseaseTerms,
                          const std::vector<std::string>& symptomTerms) {
    for (const auto* terms : {&diseaseTerms, &symptomTerms}) {
        const std::string kind = terms == &diseaseTerms ? "disease" : "symptom";
        const std::string type = terms == &diseaseTerms ? "Disease" : "Symptom";
        // A new set for each list, so one name may serve as both a disease and a symptom. Terms
        // are compared exactly: "Fever" and "fever" count as two names.
        std::set<std::string> seen;
        for (std::size_t i = 0; i < terms->size(); ++i) {
            const std::string& term = (*terms)[i];
            const std::string where = "tblVocabulary, " + kind + " term " + std::to_string(i + 1) +
                                      " (row " + std::to_string(i + 1) + " of Type " + type +
                                      "), column Term";
            // Tested before the duplicates, so that two empty terms are reported as empty and not
            // as one name given twice.
            if (isBlank(term))
                return where + " is empty; " + settingText(setting) +
                       " shows every term as the name of a " + kind + ".";
            if (!seen.insert(term).second)
                return where + ": the " + kind + " term \"" + term + "\" comes twice; " +
                       settingText(setting) +
                       " would show two positions of one name. Give each term once.";
        }
    }
    return {};
}

std::string testLengthFault(const std::string& profile, const std::vector<db::Value>& lengths) {
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const db::Value& length = lengths[i];
        // Only a number cell is asked for its number; a text or an empty cell keeps 0 here and is
        // refused by the flag, not by the range. Fractions are allowed, so 2.5 minutes passes, as
        // do 0 and 1440 themselves.
        const bool number = length.isInteger() || length.isDouble();
        const double minutes = number ? length.number() : 0;
        if (number && std::isfinite(minutes) && minutes >= 0 && minutes <= maxTestMinutes) continue;
        // NaN and infinity get words of their own, since describe would print them as if they were
        // ordinary numbers.
        std::string held = number && !std::isfinite(minutes)
                               ? "holds a value that is not a finite number"
                               : describe(length);
        return "tblTests, row " + std::to_string(i + 1) + " of the profile \"" + profile +
               "\", column Length " + held +
               "; a test length is a number of simulated minutes from 0 to " +
               plainNumber(maxTestMinutes) + ".";
    }
    return {};
}

std::string treatmentTableFault(const std::string& settingName,
                                const std::vector<TreatmentCells>& treatments) {
    const std::string setting = settingText(settingName);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < treatments.size(); ++i) {
        const TreatmentCells& treatment = treatments[i];
        const std::string name = treatment.name.text();
        const std::string where =
            "tblTreatments, row " + std::to_string(i + 1) + " of " + setting + ", column ";
        if (isBlank(name))
            return where + "Type is empty; the participant chooses a treatment by its name.";
        // The set starts afresh with each call, so a name has to be unique only among the
        // treatments passed in.
        if (!seen.insert(name).second)
            return where + "Type: the treatment \"" + name + "\" comes twice in " + setting +
                   "; the participant chooses a treatment by its name. Give each name once.";
        // All help chances of a treatment are tested before its hurt chances, and the address of
        // the list decides between "D1+" and "D1-". Each chance is judged alone: 80 to help and 60
        // to hurt the same disease both pass.
        for (const auto* cells : {&treatment.help, &treatment.hurt})
            for (std::size_t d = 0; d < cells->size(); ++d) {
                const std::string column =
                    "D" + std::to_string(d + 1) + (cells == &treatment.help ? "+" : "-");
                const std::string fault = percentFault((*cells)[d], "treatment chances");
                if (!fault.empty()) return where + column + " (\"" + name + "\")" + fault;
            }
    }
    return {};
}

std::string patientTableFault(const std::string& settingName,
                              const std::vector<PatientNumbers>& patients) {
    for (std::size_t i = 0; i < patients.size(); ++i) {
        const PatientNumbers& patient = patients[i];
        const std::string where = "tblPatients (used by " + settingText(settingName) + "), row " +
                                  std::to_string(i + 1) + " (\"" + patient.name + "\"), column ";
        if (isBlank(patient.name)) return where + "Name is empty; every patient is shown by name.";
        // Wrapped as a StoredCell so that wholeNumber and describe can take it. Unlike the sizes
        // below, Health gets no leniency: an empty cell, a text or 72.5 is refused.
        const StoredCell health = patient.health;
        const std::optional<std::int64_t> points = wholeNumber(health);
        if (!points || *points < 0 || *points > 100)
            return where + "Health " + describe(health) +
                   "; a patient's health is a whole number of points from 0 to 100.";
        // Empty or text cells read as 0 and fractions are rounded, as they always have been;
        // numbers that the record cannot hold would silently become others.
        constexpr std::int64_t largest = std::numeric_limits<std::int16_t>::max();
        const std::pair<const char*, const db::Value*> sizes[] = {
            {"Age", &patient.age}, {"Height", &patient.height}, {"Weight", &patient.weight}};
        for (auto [column, value] : sizes) {
            // Skipping cells that are not numbers is what lets a patient without a stated age,
            // height or weight pass.
            if (!value->isInteger() && !value->isDouble()) continue;
            const std::int64_t n = value->integer();
            if (n < 0 || n > largest)
                return where + column + " " + describe(*value) +
                       "; it must be a number from 0 to " + std::to_string(largest) + ".";
        }
    }
    return {};
}

}  // namespace orvex
