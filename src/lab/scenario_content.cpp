/*
 * Moves a scenario between CSV files, memory and the database, and judges whether it can be
 * played. Reading files fills a ScenarioContent and gathers faults as findings instead of stopping
 * at the first; the checks then compare its tables with one another, with the orders stored for
 * participants and with the patient files on disk. Replacing a scenario in the database runs none
 * of these checks itself, so a caller has to look at the findings first. Option rows and base-rate
 * rows are paired by their position after sorting by Setting, while symptom, treatment and order
 * rows are matched by the setting's name.
 */
#include "lab/scenario_content.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <set>

#include "database/app_folder.h"
#include "database/csv.h"
#include "lab/study.h"
#include "run/limits.h"
#include "scenario/modDisease.h"
#include "scenario/option_limits.h"
#include "scenario/scenario_check.h"

namespace orvex::lab {

namespace fs = std::filesystem;

namespace {

// The brackets let a name such as D1+ stand as one SQL identifier instead of an expression.
std::string bracketed(std::string_view name) { return "[" + std::string(name) + "]"; }

// The names come in the order of table.fields, which is also the order of the cells in a row, so
// replaceScenario can bind a row to this list as it stands.
std::string fieldList(const db::TableDescription& table) {
    std::string list;
    for (const auto& f : table.fields) list += (list.empty() ? "" : ", ") + bracketed(f.field);
    return list;
}

// Count as the loaders narrow it: far out of range reads as none.
std::int16_t countOf(const db::Value& stored) {
    const std::int64_t count = stored.integer();
    // The range is tested on the 64-bit value before narrowing: 65537 gives 0 here, where a bare
    // cast would wrap it to 1. Both 0 and 64 pass unchanged, 65 and -1 give 0.
    return count < 0 || count > 64 ? std::int16_t(0) : static_cast<std::int16_t>(count);
}

// D1 .. D & count of a row as the program's loader reads them: columns the table lacks are
// missing, not 0, so the check names them.
std::vector<std::int16_t> diseaseCells(const TableRows& rows, std::size_t row, int count,
                                       std::vector<StoredCell>& stored) {
    std::vector<std::int16_t> values;
    // The caller's vector is emptied first, so it ends with exactly as many entries as the
    // returned one, entry d standing for column D(d+1).
    stored.clear();
    for (int d = 0; d < count; ++d) {
        const std::string name = "D" + std::to_string(d + 1);
        // In a table whose columns end at D6, a count of 8 gives D7 and D8 the value 0 but leaves
        // their stored cells without a value. That difference is all a check has to tell a missing
        // column from a real 0.
        StoredCell cell = rows.table->find(name) ? StoredCell(rows.cell(row, name)) : std::nullopt;
        values.push_back(static_cast<std::int16_t>(cell ? cell->integer() : 0));
        stored.push_back(std::move(cell));
    }
    return values;
}

}  // namespace

// The number of names is the number of commas plus one, and checkScenario uses it as the length of
// a stored order. "a,b" gives two names, "a," gives "a" and an empty one, and an empty text gives
// a single empty name.
std::vector<std::string> splitOrder(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t p = text.find(','); p != std::string::npos; p = text.find(',', start)) {
        names.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    names.push_back(text.substr(start));
    return names;
}

// The position of a row in the result matters: settingTables and checkScenario take the n-th row
// for the n-th sorted setting. Row numbers are sorted instead of rows because the content is const
// and its cells are read by row number. The stable sort keeps rows of the same setting in their
// table order.
std::vector<BaseRateRow> sortedBaseRates(const ScenarioContent& content) {
    const TableRows& base = content.of("tblBaseRates");
    std::vector<std::size_t> baseOrder(base.rows.size());
    for (std::size_t i = 0; i < baseOrder.size(); ++i) baseOrder[i] = i;
    std::stable_sort(baseOrder.begin(), baseOrder.end(), [&](std::size_t a, std::size_t b) {
        return base.cell(a, "Setting").text() < base.cell(b, "Setting").text();
    });
    std::vector<BaseRateRow> baseRows;
    for (std::size_t i : baseOrder) {
        BaseRateRow row;
        row.setting = base.cell(i, "Setting").text();
        row.storedCount = base.cell(i, "Count");
        row.count = countOf(*row.storedCount);
        // The narrowed count, not the stored one, decides how many rates are read, so rates and
        // count agree even when the stored count is out of range.
        row.rates = diseaseCells(base, i, row.count, row.storedRates);
        baseRows.push_back(std::move(row));
    }
    return baseRows;
}

// Must sort by the same comparison as sortedBaseRates, or the positions of the two lists no longer
// belong together. Repeated names are kept, since dropping one would shift the positions after it.
std::vector<std::string> sortedSettings(const ScenarioContent& content) {
    const TableRows& options = content.of("tblAppDefault");
    std::vector<std::string> settings;
    for (std::size_t i = 0; i < options.rows.size(); ++i)
        settings.push_back(options.cell(i, "Setting").text());
    std::stable_sort(settings.begin(), settings.end());
    return settings;
}

// Rows are picked by an exact match of the setting's name and keep their table order. An empty
// result means the setting has no symptom table, which callers treat as a failure.
std::vector<SymptomRow> symptomRowsOf(const ScenarioContent& content, const std::string& setting) {
    const TableRows& symptomTable = content.of("tblDiseaseSymptom");
    std::vector<SymptomRow> symptomRows;
    for (std::size_t i = 0; i < symptomTable.rows.size(); ++i) {
        if (symptomTable.cell(i, "Setting").text() != setting) continue;
        SymptomRow row;
        row.initVisible = symptomTable.cell(i, "InitVisible").boolean();
        row.storedCount = symptomTable.cell(i, "Count");
        row.count = countOf(*row.storedCount);
        row.probabilities = diseaseCells(symptomTable, i, row.count, row.storedProbabilities);
        symptomRows.push_back(std::move(row));
    }
    return symptomRows;
}

// With the options stored as B, A, C the sorted settings are A, B, C, so B is at position 1 and
// gets the second sorted base-rate row. The result is empty when the setting is unknown, when
// there are fewer base-rate rows than its position needs, or when it has no symptom rows.
std::optional<SettingTables> settingTables(const ScenarioContent& content,
                                           const std::string& setting) {
    const std::vector<std::string> settings = sortedSettings(content);
    const auto at = std::find(settings.begin(), settings.end(), setting);
    if (at == settings.end()) return std::nullopt;
    std::vector<BaseRateRow> base = sortedBaseRates(content);
    const auto index = static_cast<std::size_t>(at - settings.begin());
    if (index >= base.size()) return std::nullopt;
    SettingTables tables{std::move(base[index]), symptomRowsOf(content, setting)};
    if (tables.rows.empty()) return std::nullopt;
    return tables;
}

// Warnings alone leave this false, and so does an empty list.
bool hasErrors(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

std::vector<StoredOrders> readStoredOrders(db::Connection& connection) {
    std::vector<StoredOrders> orders;
    // Ordering by rowid gives the orders, and the findings drawn from them, a fixed sequence.
    auto statement = connection.query(
        "SELECT [Subject], [Setting], [DiseaseOrder], [TestOrder] FROM [SubjectSettings] "
        "ORDER BY rowid",
        {});
    std::vector<db::Value> row;
    while (statement->step(row))
        orders.push_back({row[0].text(), row[1].text(), row[2].text(), row[3].text()});
    return orders;
}

// Findings pile up so that one call reports as much as it can. A setting without symptom rows, or
// whose tables are refused, skips its remaining checks, because those take the disease count and
// the symptom rows as sound; the other settings are still judged.
std::vector<Finding> checkScenario(const ScenarioContent& content, const fs::path& patientsFolder,
                                   const std::vector<StoredOrders>& orders) {
    std::vector<Finding> findings;
    auto error = [&](std::string text) { findings.push_back({true, std::move(text)}); };
    auto warning = [&](std::string text) { findings.push_back({false, std::move(text)}); };

    const TableRows& options = content.of("tblAppDefault");
    const TableRows& vocabulary = content.of("tblVocabulary");
    const TableRows& patients = content.of("tblPatients");
    const TableRows& tests = content.of("tblTests");
    const TableRows& treatmentTable = content.of("tblTreatments");

    for (std::string& fault : scenarioTextFaults(content)) error(std::move(fault));
    // The options the score's arithmetic takes only within their ranges.
    for (std::size_t i = 0; i < options.rows.size(); ++i)
        for (const OptionLimit& limit : optionLimits()) {
            const db::Value value = options.cell(i, limit.field);
            // An option left NULL has no number to hold against a range.
            if (value.isNull()) continue;
            std::string fault = optionRangeFault(options.rowText(i), limit.field, value.number());
            if (!fault.empty()) error(std::move(fault));
        }

    // The scenario list and the base-rate rows, both sorted by Setting as the program reads them.
    std::vector<std::string> settings;
    for (std::size_t i = 0; i < options.rows.size(); ++i)
        settings.push_back(options.cell(i, "Setting").text());
    // After the sort, optionRow[n] is the table row of the n-th setting. Options stored as B, A
    // give {1, 0}: index 0 means setting A, whose other options must be read from row 1.
    std::vector<std::size_t> optionRow(settings.size());
    for (std::size_t i = 0; i < optionRow.size(); ++i) optionRow[i] = i;
    std::stable_sort(optionRow.begin(), optionRow.end(),
                     [&](std::size_t a, std::size_t b) { return settings[a] < settings[b]; });
    const std::vector<BaseRateRow> baseRows = sortedBaseRates(content);

    // Both lists keep the order of the vocabulary rows, and this decides which disease terms a
    // setting gets, since only the first ones are taken below. Terms of other types are passed
    // over.
    std::vector<std::string> diseaseTerms, symptomTerms;
    for (std::size_t i = 0; i < vocabulary.rows.size(); ++i) {
        const std::string type = vocabulary.cell(i, "Type").text();
        if (type == "Disease") diseaseTerms.push_back(vocabulary.cell(i, "Term").text());
        if (type == "Symptom") symptomTerms.push_back(vocabulary.cell(i, "Term").text());
    }

    if (settings.empty()) error("tblAppDefault holds no scenario.");
    for (std::size_t index = 0; index < optionRow.size(); ++index) {
        const std::string& setting = settings[optionRow[index]];
        const std::vector<SymptomRow> symptomRows = symptomRowsOf(content, setting);
        if (symptomRows.empty()) {
            error("No Disease Symptom Table for setting " + setting +
                  " (tblDiseaseSymptom has no row of it).");
            continue;
        }
        // The index is the place in sorted order, the same pairing with baseRows that
        // settingTables uses, and not the row in tblAppDefault.
        const ScenarioVerdict verdict =
            checkScenarioTables(setting, static_cast<int>(index), baseRows, symptomRows);
        // A warning is reported even when the same verdict also carries a fault.
        if (!verdict.warning.empty()) warning(verdict.warning);
        if (!verdict.fault.empty()) {
            error(verdict.fault);
            continue;
        }
        const int diseases = baseRows.at(index).count;
        const int limit = std::min<int>(diseases, maxDiseases);
        // Spare terms are not counted but a shortage stays visible: for 3 diseases, 5 terms give 3
        // and 2 terms give 2. The value also cannot exceed the number of terms, which keeps the
        // range copied into dealt within the list.
        const int diseaseNames = std::min<int>(static_cast<int>(diseaseTerms.size()), limit);
        // The empty subject and the false say that these lengths come from the vocabulary; the
        // stored orders further down pass their subject and true.
        const std::string lists = termListFault({setting, "", false, diseaseNames, diseases,
                                                 static_cast<int>(symptomTerms.size()),
                                                 static_cast<int>(symptomRows.size())});
        if (!lists.empty()) error(lists);
        // Only the disease terms this setting would use are judged, so a later term of the
        // vocabulary does not count against it. The symptom terms are passed whole.
        const std::vector<std::string> dealt(diseaseTerms.begin(),
                                             diseaseTerms.begin() + diseaseNames);
        // Orders are kept as comma-separated text, so a term like "Cough, dry" would come back
        // from splitOrder as two names and upset the count.
        const std::string comma = termCommaFault(setting, dealt, symptomTerms);
        if (!comma.empty()) error(comma);
        const std::string names = termNameFault(setting, dealt, symptomTerms);
        if (!names.empty()) error(names);

        // The setting's treatments, judged for its diseases as the program loads them.
        std::vector<TreatmentCells> treatments;
        for (std::size_t i = 0; i < treatmentTable.rows.size(); ++i) {
            if (treatmentTable.cell(i, "Setting").text() != setting) continue;
            TreatmentCells cells{treatmentTable.cell(i, "Type"), {}, {}};
            // Fills help and hurt side by side, one entry in each per disease: for d = 1 it reads
            // D2+ into help and D2- into hurt. A column the table lacks becomes an entry without a
            // value, as in diseaseCells.
            for (int d = 0; d < diseases; ++d)
                for (auto [sign, list] :
                     {std::pair{"+", &cells.help}, std::pair{"-", &cells.hurt}}) {
                    const std::string name = "D" + std::to_string(d + 1) + sign;
                    list->push_back(treatmentTable.table->find(name)
                                        ? StoredCell(treatmentTable.cell(i, name))
                                        : std::nullopt);
                }
            treatments.push_back(std::move(cells));
        }
        const std::string treatmentFault = treatmentTableFault(setting, treatments);
        if (!treatmentFault.empty()) error(treatmentFault);

        // The test lengths of the scenario's profile, one per symptom row.
        const std::string profile = options.cell(optionRow[index], "TestLengthSetting").text();
        std::size_t lengths = 0;
        for (std::size_t i = 0; i < tests.rows.size(); ++i)
            if (tests.cell(i, "Setting").text() == profile) ++lengths;
        // Too few lengths is only a warning, for instance 4 lengths for 6 symptom rows. More
        // lengths than rows pass without a word.
        if (lengths < symptomRows.size())
            warning("tblTests holds " + std::to_string(lengths) +
                    " test lengths for the profile \"" + profile + "\" of setting \"" + setting +
                    "\", which has " + std::to_string(symptomRows.size()) + " symptom rows.");

        // Orders are looked at only under a setting that got this far, so those naming a setting
        // absent from tblAppDefault are not compared with anything.
        for (const StoredOrders& stored : orders) {
            if (stored.setting != setting) continue;
            const std::string fault =
                termListFault({setting, stored.subject, true,
                               static_cast<int>(splitOrder(stored.diseaseOrder).size()), diseases,
                               static_cast<int>(splitOrder(stored.testOrder).size()),
                               static_cast<int>(symptomRows.size())});
            if (!fault.empty()) error(fault);
        }
    }

    // Every profile of test lengths, as the program loads the one a setting names.
    std::vector<std::string> profiles;
    // Collects each profile once, in order of first appearance, including those that no setting
    // names.
    for (std::size_t i = 0; i < tests.rows.size(); ++i) {
        const std::string profile = tests.cell(i, "Setting").text();
        if (std::find(profiles.begin(), profiles.end(), profile) == profiles.end())
            profiles.push_back(profile);
    }
    for (const std::string& profile : profiles) {
        // The values are handed over as stored, without conversion, so the check sees a NULL or a
        // wrong type as it is.
        std::vector<db::Value> lengths;
        for (std::size_t i = 0; i < tests.rows.size(); ++i)
            if (tests.cell(i, "Setting").text() == profile)
                lengths.push_back(tests.cell(i, "Length"));
        const std::string fault = testLengthFault(profile, lengths);
        if (!fault.empty()) error(fault);
    }

    std::vector<PatientNumbers> numbers;
    for (std::size_t i = 0; i < patients.rows.size(); ++i)
        numbers.push_back({patients.cell(i, "Name").text(), patients.cell(i, "Age"),
                           patients.cell(i, "Height"), patients.cell(i, "Weight"),
                           patients.cell(i, "Health")});
    // Runs at most once. The patients are not divided by setting, so one pass covers the whole
    // table and the fault carries the first sorted setting. With no setting the body is skipped,
    // as there is no optionRow[0] to read.
    for (std::size_t s = 0; s < optionRow.size() && s < 1; ++s) {
        const std::string fault = patientTableFault(settings[optionRow[s]], numbers);
        if (!fault.empty()) error(fault);
    }
    auto files = checkPatientFiles(content, patientsFolder);
    findings.insert(findings.end(), files.begin(), files.end());
    return findings;
}

// The order of the three tests matters. An empty name only earns a warning and must be caught
// before the others. The name must be known to be plain before it is joined to the folder, because
// a name with ".." or an absolute path would point outside it.
std::vector<Finding> checkPatientFiles(const ScenarioContent& content,
                                       const fs::path& patientsFolder) {
    std::vector<Finding> findings;
    auto error = [&](std::string text) { findings.push_back({true, std::move(text)}); };
    auto warning = [&](std::string text) { findings.push_back({false, std::move(text)}); };
    const TableRows& patients = content.of("tblPatients");
    for (std::size_t i = 0; i < patients.rows.size(); ++i) {
        for (const char* field : {"Picture", "Intro"}) {
            const std::string name = patients.cell(i, field).text();
            const std::string where = patients.rowText(i) + " (patient \"" +
                                      patients.cell(i, "Name").text() + "\"), field " + field;
            if (name.empty()) {
                warning(where + " is empty: the patient is shown without it.");
            } else if (db::patientFileIn(patientsFolder, name).empty()) {
                error(where + " holds \"" + name +
                      "\", which is not a plain file name; patient files lie in Patients/.");
            } else if (!fs::is_regular_file(patientsFolder / name)) {
                // A folder of that name does not count as the file either.
                error(where + ": there is no file " + (patientsFolder / name).string() + ".");
            }
        }
    }
    return findings;
}

// ---- Files ----

namespace {

// The whole text must be used up: "12a", "12.0", " 12" and an empty text are refused, and so is a
// number too large for 64 bits.
bool parseWhole(const std::string& text, std::int64_t& value) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The decimal sign is a point whatever the locale, so "1,5" stops at the comma and is refused.
bool parseNumber(const std::string& text, double& value) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool isDate(const std::string& text) {
    // The length is tested first because the fixed positions are read next; "2024-3-05" has 9
    // characters and fails here.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    // The digit test above has to come first, since std::stoi throws on text that is no number.
    const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The value a cell of the file stands for, or the reason it stands for none.
db::Value cellValue(const db::CsvField& cell, const db::FieldDescription& field,
                    std::string& fault) {
    // A NULL cell is accepted for a field of any type. An empty text that is not NULL goes on to
    // the type's own rule, and for a number that is a fault.
    if (cell.isNull()) return {};
    const std::string& text = cell.text;
    switch (field.type) {
    case db::FieldType::Text: return db::Value(text);
    case db::FieldType::Bytes: return db::Value(db::Bytes{text});
    case db::FieldType::Date:
        // A refused date still returns its text, while an unreadable number returns NULL. Callers
        // must therefore judge by the fault text, not by the value.
        if (!isDate(text)) fault = "\"" + text + "\" is no date of the form YYYY-MM-DD";
        return db::Value(text);
    case db::FieldType::YesNo: {
        static const std::map<std::string, bool> words{
            {"1", true},    {"0", false},     {"True", true}, {"False", false},
            {"TRUE", true}, {"FALSE", false}, {"Yes", true},  {"No", false},
            {"yes", true},  {"no", false},    {"true", true}, {"false", false}};
        // The match is exact, so spellings outside the list, such as "YES", are refused.
        auto found = words.find(text);
        if (found == words.end()) {
            fault = "\"" + text + "\" is not yes/no: write 1 or 0";
            return {};
        }
        return db::Value(static_cast<std::int64_t>(found->second ? 1 : 0));
    }
    case db::FieldType::Integer: {
        std::int64_t value = 0;
        if (!parseWhole(text, value)) {
            fault = "\"" + text + "\" is not a whole number";
            return {};
        }
        // A number out of range is reported but kept, so later steps can still meet it.
        if (field.range && (value < field.range->min || value > field.range->max))
            fault = text + " is out of range: " + std::to_string(field.range->min) + " to " +
                    std::to_string(field.range->max);
        return db::Value(value);
    }
    case db::FieldType::Number: {
        double value = 0;
        if (!parseNumber(text, value)) {
            fault = "\"" + text + "\" is not a number";
            return {};
        }
        return db::Value(value);
    }
    }
    return {};
}

}  // namespace

// Each table gets an entry in the content, without rows when its file is missing, unreadable or
// has a bad header. The content is thus filled even when there are errors, and the findings alone
// tell whether it may be used. Going on after a fault lets one call report on all the files.
std::vector<Finding> readScenarioFiles(const fs::path& folder, ScenarioContent& content) {
    std::vector<Finding> findings;
    // What the content held before is dropped, even if the reading then fails.
    content.tables.clear();
    for (const auto& table : db::scenarioTables()) {
        TableRows rows{&table, {}, {}};
        const fs::path path = folder / db::tableFileName(table);
        const std::string file = db::tableFileName(table);
        // Columns count from 1, and column 0 stands for a fault of the whole line, whose text then
        // names no column.
        auto fault = [&](int line, int column, const std::string& text) {
            findings.push_back({true, file + ", line " + std::to_string(line) +
                                          (column ? ", column " + std::to_string(column) : "") +
                                          ": " + text});
        };
        // Binary mode hands the line ends to the CSV reader as they are in the file on each
        // platform.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            findings.push_back({true, "There is no file " + path.string() + "."});
            content.tables.push_back(std::move(rows));
            continue;
        }
        db::CsvError csvError;
        auto records = db::readCsv(in, csvError);
        if (!records) {
            fault(csvError.line, csvError.column, csvError.text);
            content.tables.push_back(std::move(rows));
            continue;
        }
        if (records->empty()) {
            fault(1, 0, "the header row is missing");
            content.tables.push_back(std::move(rows));
            continue;
        }
        // Columns are matched by their header, so a spreadsheet may reorder them; every field
        // of the table must be there and nothing else.
        const db::CsvRecord& header = records->front();
        // Entry c is the index in table.fields of the file's column c. For fields Setting, Count
        // and a header "Count,Setting" it is {1, 0}. A column that is unknown or repeated stays
        // -1, which must not be used as an index; headerSound keeps such a file from reaching the
        // rows.
        std::vector<int> fieldOfColumn(header.fields.size(), -1);
        std::set<std::string> seen;
        bool headerSound = true;
        for (std::size_t c = 0; c < header.fields.size(); ++c) {
            const std::string& name = header.fields[c].text;
            const db::FieldDescription* field = table.find(name);
            if (!field) {
                fault(header.line, static_cast<int>(c + 1),
                      "\"" + name + "\" is no field of " + std::string(table.table));
                headerSound = false;
            } else if (!seen.insert(name).second) {
                fault(header.line, static_cast<int>(c + 1), "the field " + name + " comes twice");
                headerSound = false;
            } else {
                // find() points into table.fields, so the distance from its start is the field's
                // index.
                fieldOfColumn[c] = static_cast<int>(field - table.fields.data());
            }
        }
        for (const auto& field : table.fields)
            if (!seen.count(std::string(field.field))) {
                fault(header.line, 0, "the field " + std::string(field.field) + " is missing");
                headerSound = false;
            }
        // Past this point columns and fields match one to one, so a full row sets each field
        // exactly once.
        if (!headerSound) {
            content.tables.push_back(std::move(rows));
            continue;
        }
        for (std::size_t r = 1; r < records->size(); ++r) {
            const db::CsvRecord& record = (*records)[r];
            // A row of another length is left out whole. Its cells could not be assigned to
            // fields, and a longer one would index past the end of fieldOfColumn.
            if (record.fields.size() != header.fields.size()) {
                fault(record.line, 0,
                      "the row has " + std::to_string(record.fields.size()) +
                          " fields, the header " + std::to_string(header.fields.size()));
                continue;
            }
            // The cells are placed in the table's field order whatever the order of the columns,
            // as the INSERT of replaceScenario expects.
            std::vector<db::Value> row(table.fields.size());
            for (std::size_t c = 0; c < record.fields.size(); ++c) {
                const db::FieldDescription& field = table.fields[fieldOfColumn[c]];
                std::string problem;
                row[fieldOfColumn[c]] = cellValue(record.fields[c], field, problem);
                // A bad cell does not end the row, so several faults in one row are all reported,
                // and the row is still kept.
                if (!problem.empty()) {
                    fault(record.line, static_cast<int>(c + 1),
                          std::string(field.field) + ": " + problem);
                } else if (table.table == "tblAppDefault" && !row[fieldOfColumn[c]].isNull()) {
                    // The options the score's arithmetic takes only within their ranges.
                    const std::string refused =
                        optionRangeFault(file + ", line " + std::to_string(record.line) +
                                             ", column " + std::to_string(c + 1),
                                         field.field, row[fieldOfColumn[c]].number());
                    // The text already begins with file, line and column, so it is added directly;
                    // fault() would put the place in front a second time.
                    if (!refused.empty()) findings.push_back({true, refused});
                }
            }
            rows.rows.push_back(std::move(row));
            // Grows in step with the rows. Rows left out above add to neither list, so lines[i] is
            // the file line of rows[i].
            rows.lines.push_back(record.line);
        }
        // The Count columns say how many disease columns a row fills.
        if (table.find("Count") && table.find("D1")) {
            // Turns fieldOfColumn round: from a field's name to its column in the file, counted
            // from 1, so the fault points at the place the user sees.
            auto columnOf = [&](std::string_view name) {
                for (std::size_t c = 0; c < fieldOfColumn.size(); ++c)
                    if (table.fields[fieldOfColumn[c]].field == name)
                        return static_cast<int>(c + 1);
                return 0;
            };
            for (std::size_t i = 0; i < rows.rows.size(); ++i) {
                const db::Value count = rows.cell(i, "Count");
                // A count that is NULL or could not be read gives no number of columns to look
                // for.
                if (!count.isInteger()) continue;
                // With Count 3 the cells D1 to D3 must be filled and the rest are not looked at; a
                // count of 0 or less asks for none. The upper bound also keeps a count that was
                // reported out of range from naming columns past D6.
                for (std::int64_t d = 1; d <= std::min<std::int64_t>(count.integer(), 6); ++d) {
                    const std::string name = "D" + std::to_string(d);
                    if (rows.cell(i, name).isNull())
                        fault(rows.lines[i], columnOf(name),
                              name + " is empty, but Count says " + count.text() +
                                  " disease columns are filled");
                }
            }
        }
        content.tables.push_back(std::move(rows));
    }
    return findings;
}

// Files already there are overwritten one after another. If one cannot be written, those before it
// stay written.
void writeScenarioFiles(const ScenarioContent& content, const fs::path& folder) {
    for (const auto& rows : content.tables) {
        const fs::path path = folder / db::tableFileName(*rows.table);
        std::ofstream out(path, std::ios::binary);
        out << db::tableFile(rows);
        // Closing flushes the buffer, so a full disk may show only now; the state has to be tested
        // afterwards. The same test catches a file that could not be opened.
        out.close();
        if (!out) throw LabError("Cannot write " + path.string() + ".");
    }
}

// All tables change together or none does. The caller must not have a transaction open on this
// connection, because SQLite does not nest BEGIN.
void replaceScenario(db::Connection& connection, const ScenarioContent& content) {
    // Takes the write lock at once, before anything is deleted. It stands outside the try so that
    // a BEGIN that fails does not lead to a ROLLBACK of a transaction this function did not start.
    connection.execute("BEGIN IMMEDIATE");
    try {
        for (const auto& rows : content.tables) {
            const db::TableDescription& table = *rows.table;
            // The old rows go first, so a table without rows in the content ends up empty. A table
            // that the content does not list is left as it was.
            connection.execute("DELETE FROM " + bracketed(table.table));
            // One placeholder per field, so three fields give "?, ?, ?".
            std::string marks;
            for (std::size_t i = 0; i < table.fields.size(); ++i) marks += i ? ", ?" : "?";
            const std::string insert = "INSERT INTO " + bracketed(table.table) + " (" +
                                       fieldList(table) + ") VALUES (" + marks + ")";
            for (const auto& row : rows.rows) connection.execute(insert, row);
        }
        // Inside the try, so that a COMMIT that fails is rolled back too.
        connection.execute("COMMIT");
    } catch (...) {
        // The engine may have ended the transaction itself, and then ROLLBACK fails. That second
        // error is dropped so that the rethrow below passes on the first one, which tells the
        // cause.
        try {
            connection.execute("ROLLBACK");
        } catch (const db::EngineError&) {
        }
        throw;
    }
}

}  // namespace orvex::lab
