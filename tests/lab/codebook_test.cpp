// The codebook says what the files hold: a small study recorded by scripted participants, in
// both diagnosis modes, is exported, and every value of every field is held against the type and
// the format the codebook states for it. A format without a check here fails, so a statement
// added to the description is checked too.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>

#include "database/sha256.h"
#include "database/table_description.h"
#include "lab_study.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;
using testing::readCsvFile;

using Cells = std::map<std::string, db::CsvField>;  // one exported row by field
using Check = std::function<bool(const db::CsvField&, const Cells&)>;

// Each pattern compiled once: the study holds thousands of values.
bool matches(const std::string& text, const std::string& pattern) {
    // Static, so the cache lives for the whole run. The key is the pattern text, so a pattern put
    // together at run time, as in keyOf, still finds its compiled form on the next use.
    static std::map<std::string, std::regex> compiled;
    auto found = compiled.find(pattern);
    if (found == compiled.end()) found = compiled.emplace(pattern, std::regex(pattern)).first;
    // regex_match wants the whole text to fit, so the patterns carry no anchors: "10:305" fails
    // "[0-9]+:[0-5][0-9]" although its first five characters fit.
    return std::regex_match(text, found->second);
}

// The check keeps the pointer and not the text, so the expression has to outlive it, as a string
// literal does. Null and empty text are settled before the expression is tried: even
// "[A-Za-z0-9+/=]*", which could match nothing, fails an empty cell unless emptyAllowed is set.
Check pattern(const char* expression, bool emptyAllowed = false) {
    return [expression, emptyAllowed](const db::CsvField& cell, const Cells&) {
        if (cell.isNull() || cell.text.empty()) return emptyAllowed;
        return matches(cell.text, expression);
    };
}

Check wholeFrom(long long min, long long max = 1LL << 62) {
    return [min, max](const db::CsvField& cell, const Cells&) {
        // Must come before stoll, which would read "12abc" as 12 and throw on a text without
        // digits.
        if (!matches(cell.text, "-?[0-9]+")) return false;
        const long long v = std::stoll(cell.text);
        return v >= min && v <= max;
    };
}

// Unlike pattern, this tells null from empty text: emptyAllowed lets a null pass, while an empty
// text that is not null passes only if the set holds it.
Check oneOf(std::set<std::string> texts, bool emptyAllowed = false) {
    return [texts, emptyAllowed](const db::CsvField& cell, const Cells&) {
        if (cell.isNull()) return emptyAllowed;
        return texts.count(cell.text) > 0;
    };
}

// The key of the row's episode followed by "_" and at least `digits` digits.
Check keyOf(int digits) {
    // For Subject "jo" and Trial "1" the prefix is "jo01_"; with three digits asked for,
    // "jo01_007" and "jo01_1000" pass and "jo01_07" fails.
    return [digits](const db::CsvField& cell, const Cells& row) {
        const std::string& subject = row.at("Subject").text;
        std::string trial = row.at("Trial").text;
        // The size test also keeps the unsigned subtraction from wrapping: without it a
        // three-digit trial would ask for a huge run of zeros.
        if (trial.size() < 2) trial.insert(0, 2 - trial.size(), '0');
        const std::string prefix = subject + trial + "_";
        // rfind at position 0 means "starts with". It is tested first so that substr gets a start
        // inside the text; past the end it would throw.
        return cell.text.rfind(prefix, 0) == 0 &&
               matches(cell.text.substr(prefix.size()), "[0-9]{" + std::to_string(digits) + ",}");
    };
}

// Gathers six bits per digit and gives out a byte whenever eight are there. "TWE=" holds the
// digits 19, 22 and 4, which make "M" and "a"; the two bits left over are dropped. The caller must
// pass only the 64 digits and "=".
std::string fromBase64(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        group = group << 6 | static_cast<std::uint32_t>(digits.find(c));
        bits += 6;
        // bits counts what group holds and has not yet given out. Over four digits it goes to 6,
        // 12 (4 left), 10 (2 left) and 8 (0 left), so four digits make three bytes.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xff);
        }
    }
    return out;
}

// Keyed by the codebook's format text, letter for letter: a format reworded there needs the same
// change here, or the test reports it as having no check. The map is static, so iterators from
// separate calls belong to one container and may be compared.
const std::map<std::string, Check>& formatChecks() {
    const Check number = pattern("-?[0-9]+(\\.[0-9]+)?");
    // A check whose format speaks of "empty" is also given null cells and must settle them; the
    // others see only cells that are not null. The limit of 250 characters is taken as 1000 bytes,
    // because a UTF-8 character takes up to four.
    static const std::map<std::string, Check> checks{
        {"YYYY-MM-DD", pattern("[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])")},
        {"hh:mm:ss, 24-hour time of day", pattern("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")},
        {"hh:mm, 12-hour dial of the simulated clock", pattern("(0[1-9]|1[0-2]):[0-5][0-9]")},
        {"hh:mm", pattern("[0-9]{2,}:[0-5][0-9]")},
        {"m:ss", pattern("[0-9]+:[0-5][0-9]")},
        {"YYYY-MM-DDThh:mm:ss.sssZ (UTC)",
         pattern("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z")},
        {"1-based", wholeFrom(1)},
        {"count", wholeFrom(0)},
        {"minutes", wholeFrom(0)},
        {"points", number},
        {"0..100", wholeFrom(0, 100)},
        {"whole percent 0..100", wholeFrom(0, 100)},
        {"1..30", wholeFrom(1, 30)},
        {"1..20", wholeFrom(1, 20)},
        {"1..12", wholeFrom(1, 12)},
        {"0..59", wholeFrom(0, 59)},
        {"-1, 0 or 1", oneOf({"-1", "0", "1"})},
        {"0.0..100.0",
         [](const db::CsvField& cell, const Cells&) {
             // The pattern alone would let "999.9" through, so the number is bounded as well:
             // "100.0" passes and "100.1" fails.
             return matches(cell.text, "[0-9]{1,3}(\\.[0-9])?") && std::stod(cell.text) <= 100;
         }},
        {"digits 1 present, 0 absent", pattern("[01]{10}")},
        {"None, or the summary: Sinusitis 72%,  Influenza 72%",
         [](const db::CsvField& cell, const Cells&) {
             return cell.text == "None" ||
                    matches(cell.text, "[^,]+ [0-9]{1,3}%(,  [^,]+ [0-9]{1,3}%)*");
         }},
        {"probability, two decimals: 0.35", pattern("[01]\\.[0-9]{2}")},
        {"probability, two decimals: 0.35; empty without a commit",
         [](const db::CsvField& cell, const Cells& row) {
             // Holds in both directions: with Guess "None" a probability here is an error, and
             // with a guess an empty cell is one.
             if (row.at("Guess").text == "None") return cell.text.empty();
             return matches(cell.text, "[01]\\.[0-9]{2}");
         }},
        {"probability, two decimals: 0.35; empty without a prescription",
         [](const db::CsvField& cell, const Cells& row) {
             if (row.at("LastTreatment").text.empty()) return cell.isNull() || cell.text.empty();
             return matches(cell.text, "[01]\\.[0-9]{2}");
         }},
        {"probability, two decimals: 0.35, or 0", pattern("0|[01]\\.[0-9]{2}")},
        {"probability, two decimals: 0.35; empty when the scenario has no treatments",
         [](const db::CsvField& cell, const Cells& row) {
             if (row.at("CorrectTreatment").text.empty()) return cell.isNull() || cell.text.empty();
             return matches(cell.text, "[01]\\.[0-9]{2}");
         }},
        {"Dead, Saved, Correct Treatment, Wrong Treatment, Diagnosed Right, Diagnosed Wrong, "
         "Time End, Aborted by Options",
         oneOf({"Dead", "Saved", "Correct Treatment", "Wrong Treatment", "Diagnosed Right",
                "Diagnosed Wrong", "Time End", "Aborted by Options"})},
        {"1 or empty", oneOf({"1"}, true)},
        {"1 yes, 0 no", oneOf({"0", "1"})},
        {"1 yes, 0 typed", oneOf({"0", "1"})},
        {"Present or Absent", oneOf({"Present", "Absent"})},
        {"Testing, Prescribe, AddSymptom, RemoveSymptom, Diagnose",
         oneOf({"Testing", "Prescribe", "AddSymptom", "RemoveSymptom", "Diagnose"})},
        {"one decimal and a trailing blank, \"75.0 \"", pattern("[0-9]{1,3}\\.[0-9] ")},
        {"TestPosition & n, a treatment, a note text, HypothesisPosition & \"00\"",
         [](const db::CsvField& cell, const Cells& row) {
             // Action decides the form: test positions have no leading zero ("TestPosition3"),
             // hypothesis positions have exactly two digits ("HypothesisPosition03"), and under
             // the remaining actions the text is free but not empty.
             const std::string& action = row.at("Action").text;
             if (action == "Testing") return matches(cell.text, "TestPosition[1-9][0-9]*");
             if (action == "Diagnose") return matches(cell.text, "HypothesisPosition[0-9]{2}");
             return !cell.text.empty();
         }},
        {"subject & trial \"00\" & \"_\" & event number \"000\" (more digits past 999)", keyOf(3)},
        {"subject & trial \"00\" & \"_\" & state \"00\"", keyOf(2)},
        {"empty on a row recorded before the column existed whose key names no single episode",
         // Every row here was recorded with its episode.
         [](const db::CsvField& cell, const Cells&) { return !cell.isNull(); }},
        {"Female or Male", oneOf({"Female", "Male"})},
        {"at most 250 characters",
         [](const db::CsvField& cell, const Cells&) { return cell.text.size() <= 250 * 4; }},
        {"comma-separated, no blanks added",
         [](const db::CsvField& cell, const Cells&) {
             return !cell.text.empty() && cell.text.find(", ") == std::string::npos &&
                    cell.text.front() != ' ' && cell.text.back() != ' ';
         }},
        {"64 hex digits", pattern("[0-9a-f]{64}")},
        {"1.2.3", pattern("[0-9]+\\.[0-9]+\\.[0-9]+")},
        {"decimal digits, 0 to 18446744073709551615",
         [](const db::CsvField& cell, const Cells&) {
             // The largest value does not fit a signed long long, so texts are compared instead of
             // numbers. Between digit texts of equal length text order is number order, and one
             // with fewer than 20 digits is smaller anyway.
             return matches(cell.text, "[0-9]{1,20}") &&
                    (cell.text.size() < 20 || cell.text <= "18446744073709551615");
         }},
        {"participant, random or bayes", oneOf({"participant", "random", "bayes"})},
        {"tblBaseRates.csv, Patients/jo.txt", pattern("tbl[A-Za-z]+\\.csv|Patients/[^/]+")},
        {"base64 in the export",
         pattern("([A-Za-z0-9+/]{4})*([A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?")},
    };
    return checks;
}

// The coarse half of the check, keyed by the codebook's type column. "number" also takes a
// negative exponent such as "1e-05", which the "points" format does not.
const std::map<std::string, Check>& typeChecks() {
    static const std::map<std::string, Check> checks{
        {"text", [](const db::CsvField&, const Cells&) { return true; }},
        {"integer", pattern("-?[0-9]+")},
        {"number", pattern("-?[0-9]+(\\.[0-9]+)?(e-?[0-9]+)?")},
        {"yes/no", oneOf({"0", "1"})},
        {"date", pattern("[0-9]{4}-[0-9]{2}-[0-9]{2}")},
        {"bytes", pattern("[A-Za-z0-9+/=]*")},
    };
    return checks;
}

// The exported rows of every recorded table, by table.
std::map<std::string, std::vector<Cells>> exportedRows(const fs::path& folder) {
    std::map<std::string, std::vector<Cells>> tables;
    for (const auto& table : db::recordedTables()) {
        const std::string name(table.table);
        auto records = readCsvFile(folder / (name + ".csv"));
        if (records.empty()) ADD_FAILURE() << name << " was not exported";
        for (std::size_t r = 1; r < records.size(); ++r) {
            Cells cells;
            // Cells are filed under the header's names, so the checks do not depend on column
            // order. at() throws when a row is shorter than the header.
            for (std::size_t f = 0; f < records[0].fields.size(); ++f)
                cells[records[0].fields[f].text] = records[r].fields.at(f);
            tables[name].push_back(std::move(cells));
        }
    }
    return tables;
}

TEST(Codebook, EveryFormatItStatesHoldsForEveryRowOfARecordedStudy) {
    LabStudy s;
    // The second scenario judges every disease from the base rates.
    s.execute(
        "UPDATE [tblAppDefault] SET [DiagnoseAllDiseases] = '1', [InitToBaseRates] = '1', "
        "[Time] = 1, [SimRate] = 2 WHERE [Setting] = 'Emergency'");
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2 WHERE [Setting] = 'Clinic'");
    // Each study in a file of its own, made by simulate (which need not wait for the disk).
    std::map<std::string, std::vector<Cells>> tables;
    std::vector<db::CsvRecord> codebook;
    for (const auto& [setting, strategy] :
         {std::pair{"Clinic", "random"}, {"Emergency", "bayes"}}) {
        const std::string file = (s.dir / (std::string(setting) + ".db")).string();
        const fs::path out = s.dir / setting;
        auto run = s.lab({"simulate", "--setting", setting, "--participants", "2", "--episodes",
                          "5", "--strategy", strategy, "--seed", "11", "--db", file});
        ASSERT_EQ(run.exit, 0) << run.err;
        run = s.lab({"export", "--out", out.string(), "--db", file});
        ASSERT_EQ(run.exit, 0) << run.err;
        auto exported = exportedRows(out);
        // Every content a trial names is there, its files adding up to its checksum.
        std::map<std::string, db::Sha256> digests;
        // Rows with the same checksum feed one digest in the order of the export. A hash over
        // joined contents depends on that order, so an export listing a scenario's files
        // differently would fail here.
        for (const Cells& row : exported["dataScenarioContent"])
            digests[row.at("Checksum").text].add(fromBase64(row.at("Content").text));
        for (auto& [checksum, digest] : digests) EXPECT_EQ(digest.hex(), checksum);
        for (const Cells& row : exported["dataConditions"])
            EXPECT_EQ(digests.count(row.at("ScenarioChecksum").text), 1u);
        for (auto& [table, rows] : exported)
            tables[table].insert(tables[table].end(), rows.begin(), rows.end());
        // Overwritten on each pass: the codebook of the second export judges the pooled rows of
        // both.
        codebook = readCsvFile(out / "codebook.csv");
    }
    ASSERT_GT(codebook.size(), 1u);
    for (const auto& [table, rows] : tables)
        EXPECT_FALSE(rows.empty()) << table << " holds no row to check";

    // Counts the cells visited, null ones included, to show at the end that the loops had material
    // and did not pass for lack of it.
    std::size_t values = 0;
    for (std::size_t i = 1; i < codebook.size(); ++i) {
        const std::string table = codebook[i].fields.at(0).text;
        const std::string field = codebook[i].fields.at(1).text;
        const std::string type = codebook[i].fields.at(2).text;
        const std::string meaning = codebook[i].fields.at(3).text;
        const std::string format = codebook[i].fields.at(4).text;
        // A field may be empty where its meaning or format says when.
        const bool mayBeEmpty = (meaning + format).find("empty") != std::string::npos ||
                                meaning.find("only with") != std::string::npos;
        const auto typeCheck = typeChecks().find(type);
        ASSERT_NE(typeCheck, typeChecks().end()) << type;
        // end() can mean that no format is stated, which is fine, or that a stated one has no
        // check; the next test tells the two apart.
        const auto formatCheck =
            format.empty() ? formatChecks().end() : formatChecks().find(format);
        if (!format.empty() && formatCheck == formatChecks().end()) {
            ADD_FAILURE() << "no check for the format of " << table << "." << field << ": "
                          << format;
            continue;
        }
        for (const Cells& row : tables[table]) {
            const db::CsvField& cell = row.at(field);
            // A null has no type to break; whether it may be there is settled with the format
            // below.
            if (!cell.isNull()) {
                EXPECT_TRUE(typeCheck->second(cell, row))
                    << table << "." << field << " is no " << type << ": " << cell.text;
            }
            if (formatCheck != formatChecks().end()) {
                // A null that neither meaning nor format foresees is an error. If the format
                // foresees it, as in "1 or empty", the check decides, by the row where needed. If
                // the meaning alone does, it passes unchecked.
                if (cell.isNull() && !mayBeEmpty) {
                    ADD_FAILURE() << table << "." << field << " is empty";
                } else if (!cell.isNull() || format.find("empty") != std::string::npos) {
                    EXPECT_TRUE(formatCheck->second(cell, row))
                        << table << "." << field << " \"" << cell.text << "\" is not " << format;
                }
            }
            ++values;
        }
    }
    EXPECT_GT(values, 1000u);

    // DiagnosisID: a state 00 has a row only in the all-diseases mode.
    std::map<std::string, std::string> allDiseases;  // by subject and trial
    // The key holds no setting, so it tells episodes apart only while the two pooled studies have
    // no subject and trial in common.
    for (const Cells& row : tables["dataConditions"])
        allDiseases[row.at("Subject").text + "/" + row.at("Trial").text] =
            row.at("DiagnoseAllDiseases").text;
    std::set<std::string> states;
    for (const Cells& row : tables["dataHypothesisState"])
        states.insert(row.at("Subject").text + "/" + row.at("Trial").text + "/" +
                      row.at("StateID").text);
    for (const Cells& row : tables["dataEvents"]) {
        const std::string id = row.at("DiagnosisID").text;
        // Looks at the last three characters, so "jo01_00" goes on and "jo01_01" or "jo01_100" is
        // skipped.
        if (id.substr(id.size() - 3) != "_00") continue;
        const std::string episode = row.at("Subject").text + "/" + row.at("Trial").text;
        // count on a set is 0 or 1, so this demands the row in one mode and its absence in the
        // other. at() throws for an episode without a conditions row.
        EXPECT_EQ(states.count(episode + "/" + id), allDiseases.at(episode) == "1" ? 1u : 0u) << id;
    }
    // Without such an episode the demand for a 00 row above would not have been tried at all.
    EXPECT_TRUE(std::any_of(allDiseases.begin(), allDiseases.end(),
                            [](const auto& e) { return e.second == "1"; }));
    // Every trial has its conditions.
    EXPECT_EQ(tables["dataConditions"].size(), tables["dataTrial"].size());
}

}  // namespace
}  // namespace orvex
