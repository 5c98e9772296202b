#include "database/schema_upgrade.h"

#include <algorithm>
#include <vector>

#include "database/backend.h"
#include "database/integrity_check.h"

namespace orvex::db {
namespace {

// Fills Subject and Trial of `table` from the one event its key names; rows whose key names no
// event, or more than one, keep them empty.
std::string fillFromEvent(const std::string& table) {
    const std::string oneEvent =
        "(SELECT o.[Subject] FROM [upgradeOneEvent] o WHERE o.[EventID] = [" + table +
        "].[EventID])";
    std::string trial = oneEvent;
    trial.replace(trial.find("o.[Subject]"), 11, "o.[Trial]");
    return "UPDATE [" + table + "] SET [Subject] = " + oneEvent + ", [Trial] = " + trial +
           " WHERE [EventID] IN (SELECT [EventID] FROM [upgradeOneEvent])";
}

}  // namespace

const std::vector<std::vector<std::string>>& upgradeSteps() {
    static const std::vector<std::vector<std::string>> steps = {
        // 0 -> 1: names are compared case-folded for every script, through an index; every
        // look-up of the scenario tables gets an index too.
        {
            "DROP INDEX IF EXISTS [SubjectInfoByName]",
            "CREATE INDEX IF NOT EXISTS [SubjectInfoByFoldedName] ON [SubjectInfo] "
            "(casefold([Subject]))",
            "DROP INDEX IF EXISTS [SubjectSettingsBySubject]",
            "CREATE INDEX IF NOT EXISTS [SubjectSettingsByFoldedSubject] ON [SubjectSettings] "
            "(casefold([Subject]), [Setting])",
            "CREATE INDEX IF NOT EXISTS [dataTrialByFoldedSubject] ON [dataTrial] "
            "(casefold([Subject]), [Trial])",
            "CREATE INDEX IF NOT EXISTS [tblVocabularyByType] ON [tblVocabulary] ([Type])",
            "CREATE INDEX IF NOT EXISTS [tblBaseRatesBySetting] ON [tblBaseRates] ([Setting])",
            "CREATE INDEX IF NOT EXISTS [tblDiseaseSymptomBySetting] ON [tblDiseaseSymptom] "
            "([Setting])",
            "CREATE INDEX IF NOT EXISTS [tblTestsBySetting] ON [tblTests] ([Setting])",
            "CREATE INDEX IF NOT EXISTS [tblTreatmentsBySetting] ON [tblTreatments] ([Setting])",
        },
        // 1 -> 2: every detail row names its participant and trial beside its key, every trial
        // its conditions and its scenario, and times come in UTC too. Recorded values stay as
        // they are; the new columns of earlier rows are filled wherever the key names one
        // episode.
        {
            "ALTER TABLE [dataGetTests] ADD COLUMN [Subject] TEXT",
            "ALTER TABLE [dataGetTests] ADD COLUMN [Trial] INTEGER",
            "ALTER TABLE [dataTreatments] ADD COLUMN [Subject] TEXT",
            "ALTER TABLE [dataTreatments] ADD COLUMN [Trial] INTEGER",
            "ALTER TABLE [dataGetSymptoms] ADD COLUMN [Subject] TEXT",
            "ALTER TABLE [dataGetSymptoms] ADD COLUMN [Trial] INTEGER",
            "ALTER TABLE [dataHypotheses] ADD COLUMN [Subject] TEXT",
            "ALTER TABLE [dataHypotheses] ADD COLUMN [Trial] INTEGER",
            "ALTER TABLE [dataHypothesisState] ADD COLUMN [Subject] TEXT",
            "ALTER TABLE [dataHypothesisState] ADD COLUMN [Trial] INTEGER",
            "ALTER TABLE [dataTrial] ADD COLUMN [StartUtc] TEXT",
            "ALTER TABLE [dataTrial] ADD COLUMN [EndUtc] TEXT",
            "ALTER TABLE [dataEvents] ADD COLUMN [TimeUtc] TEXT",
            "CREATE INDEX [dataGetSymptomsByTrial] ON [dataGetSymptoms] ([Subject], [Trial])",
            "CREATE TABLE [dataConditions] (\n"
            "    [Subject] TEXT, [Trial] INTEGER, [Participant] TEXT,\n"
            "    [Setting] TEXT, [TestLengthSetting] TEXT,\n"
            "    [Time] INTEGER, [SimRate] INTEGER, [StartHour] INTEGER, [StartMin] INTEGER,\n"
            "    [InitScore] REAL, [TestBuffer] REAL, [BeliefBuffer] REAL, [TestCost] REAL,\n"
            "    [MaxBeliefCost] REAL, [HealAward] REAL,\n"
            "    [CyclePatients] BOOLEAN, [ShowOptions] BOOLEAN, [DiagnoseAfterTests] BOOLEAN,\n"
            "    [TimeStopDiagnosis] BOOLEAN, [DiagnoseAllDiseases] BOOLEAN,\n"
            "    [YokeBeliefMeters] BOOLEAN, [Normalize] BOOLEAN, [InitToBaseRates] BOOLEAN,\n"
            "    [ViewBaseRates] BOOLEAN, [ViewSymptomDisease] BOOLEAN,\n"
            "    [ViewTreatmentDisease] BOOLEAN, [DoTreatments] BOOLEAN,\n"
            "    [TreatmentProperty] INTEGER,\n"
            "    [FeedbackSymptomsP] BOOLEAN, [FeedbackTestsResults] BOOLEAN,\n"
            "    [FeedbackDiseaseP] BOOLEAN, [UseNormalizeScore] BOOLEAN, [ShowNormalize] "
            "BOOLEAN,\n"
            "    [BestTreatment] BOOLEAN, [ScenarioChecksum] TEXT, [ProgramVersion] TEXT,\n"
            "    [Station] TEXT, [Seed] TEXT, [Source] TEXT\n"
            ");",
            "CREATE INDEX [dataConditionsByTrial] ON [dataConditions] ([Subject], [Trial])",
            "CREATE TABLE [dataScenarioContent] ([Checksum] TEXT, [Name] TEXT, [Content] BLOB);",
            "CREATE UNIQUE INDEX [dataScenarioContentByName] ON [dataScenarioContent] "
            "([Checksum], [Name])",
            // The keys that name exactly one event, and the one episode of each.
            // (Every column named: the file's engine would name an unnamed one "[EventID]".)
            "CREATE TEMP TABLE [upgradeOneEvent] AS SELECT [EventID] AS [EventID], min([Subject]) "
            "AS "
            "[Subject], min([Trial]) AS [Trial] FROM [dataEvents] WHERE [EventID] IS NOT NULL "
            "GROUP BY [EventID] HAVING count(*) = 1",
            "CREATE UNIQUE INDEX [upgradeOneEventByKey] ON [upgradeOneEvent] ([EventID])",
            fillFromEvent("dataGetTests"),
            fillFromEvent("dataTreatments"),
            fillFromEvent("dataGetSymptoms"),
            fillFromEvent("dataHypotheses"),
            // A state is named by the events recorded under it: filled where they all belong
            // to one episode and no other state row holds the same key.
            "CREATE TEMP TABLE [upgradeOneState] AS SELECT [DiagnosisID] AS [StateID], "
            "min([Subject]) AS [Subject], min([Trial]) AS [Trial] FROM [dataEvents] "
            "WHERE [DiagnosisID] IN (SELECT [StateID] FROM [dataHypothesisState] "
            "GROUP BY [StateID] HAVING count(*) = 1) "
            "GROUP BY [DiagnosisID] HAVING min([Subject]) = max([Subject]) "
            "AND min([Trial]) = max([Trial])",
            "UPDATE [dataHypothesisState] SET "
            "[Subject] = (SELECT o.[Subject] FROM [upgradeOneState] o "
            "WHERE o.[StateID] = [dataHypothesisState].[StateID]), "
            "[Trial] = (SELECT o.[Trial] FROM [upgradeOneState] o "
            "WHERE o.[StateID] = [dataHypothesisState].[StateID]) "
            "WHERE [StateID] IN (SELECT [StateID] FROM [upgradeOneState])",
            "DROP TABLE [upgradeOneEvent]",
            "DROP TABLE [upgradeOneState]",
        },
        // 2 -> 3: each event carries the simulated minute of its episode, and each ordered
        // test the minute and the moment its result was shown, so that what a participant had
        // seen at any event can be told. Earlier rows keep them empty: their minutes are not
        // known.
        {
            "ALTER TABLE [dataEvents] ADD COLUMN [SimMinutes] INTEGER",
            "ALTER TABLE [dataGetTests] ADD COLUMN [ShownMinutes] INTEGER",
            "ALTER TABLE [dataGetTests] ADD COLUMN [ShownUtc] TEXT",
        },
        // 3 -> 4: the inputs of every session from now on, with their positions in the run.
        {
            "CREATE TABLE [dataTimeline] (\n"
            "    [Subject] TEXT, [Trial] INTEGER, [Session] INTEGER, [Step] INTEGER,\n"
            "    [Action] TEXT, [Input] TEXT, [ClockTicks] INTEGER, [HealthSteps] INTEGER,\n"
            "    [MonitorSteps] INTEGER, [Draws] INTEGER, [TimeUtc] TEXT\n"
            ");",
            "CREATE INDEX [dataTimelineBySession] ON [dataTimeline] "
            "(casefold([Subject]), [Session], [Step])",
        },
        // 4 -> 5: one participant has one registration and one set of term orders per scenario,
        // even when two stations register one name at the same moment; pilots can be marked.
        // (Names stored twice are resolved first: refuseDuplicateNames.)
        {
            "DROP INDEX IF EXISTS [SubjectInfoByFoldedName]",
            "CREATE UNIQUE INDEX [SubjectInfoByFoldedName] ON [SubjectInfo] (casefold([Subject]))",
            "DROP INDEX IF EXISTS [SubjectSettingsByFoldedSubject]",
            "CREATE UNIQUE INDEX [SubjectSettingsByFoldedSubject] ON [SubjectSettings] "
            "(casefold([Subject]), [Setting])",
            "CREATE TABLE [SubjectPilots] ([Subject] TEXT, [MarkedUtc] TEXT);",
            "CREATE UNIQUE INDEX [SubjectPilotsByFoldedName] ON [SubjectPilots] "
            "(casefold([Subject]))",
        },
        // 5 -> 6: names fold by one rule on either backend (case_fold.h). The file's casefold()
        // is that rule, so its rows and indexes stay as they are; a server's folding is
        // replaced and its indexes built again (postgres_schema.cpp).
        {},
    };
    return steps;
}

namespace {
constexpr int uniqueNamesVersion = 5;
}  // namespace

std::vector<DuplicateName> duplicateNames(Connection& connection) {
    std::vector<DuplicateName> out;
    struct Source {
        const char* table;
        bool bySetting;
    };
    for (const Source source : {Source{"SubjectInfo", false}, Source{"SubjectSettings", true}}) {
        const std::string table = source.table;
        // The folded names held twice (per scenario for the term orders), then every row of
        // them in stored order.
        const std::string groups =
            source.bySetting ? "casefold([Subject]), [Setting]" : "casefold([Subject])";
        const std::string settingOf = source.bySetting ? "r.[Setting]" : "''";
        const std::string held =
            source.bySetting ? "(casefold(r.[Subject]), r.[Setting])" : "casefold(r.[Subject])";
        auto rows =
            connection.query("SELECT casefold(r.[Subject]), " + settingOf + ", r.[Subject] FROM [" +
                                 table + "] r WHERE " + held + " IN (SELECT " + groups + " FROM [" +
                                 table + "] WHERE [Subject] IS NOT NULL GROUP BY " + groups +
                                 " HAVING count(*) > 1) ORDER BY r.rowid",
                             {});
        std::vector<Value> row;
        std::vector<std::pair<std::string, std::string>> keys;
        while (rows->step(row)) {
            std::pair<std::string, std::string> key{row[0].text(), row[1].text()};
            std::size_t i = 0;
            while (i < keys.size() && keys[i] != key) ++i;
            if (i == keys.size()) {
                keys.push_back(key);
                out.push_back({table, key.second, {}, 0, {}});
            }
            DuplicateName& d = out[out.size() - keys.size() + i];
            ++d.rows;
            const std::string name = row[2].text();
            if (std::find(d.names.begin(), d.names.end(), name) == d.names.end())
                d.names.push_back(name);
        }
    }
    return out;
}

namespace {
std::string whereText(const std::string& where, const std::vector<DuplicateName>& duplicates,
                      bool apart) {
    return where +
           " holds participants' names stored more than once, which this version of "
           "Orvex keeps unique:\n" +
           describeDuplicates(duplicates, apart);
}
}  // namespace

DuplicateNamesFound::DuplicateNamesFound(const std::string& where, std::vector<DuplicateName> found,
                                         bool apart)
    : std::runtime_error(whereText(where, found, apart)), duplicates(std::move(found)) {}

std::string describeDuplicates(const std::vector<DuplicateName>& duplicates, bool apart) {
    std::string text;
    for (const auto& d : duplicates) {
        std::string names;
        for (const auto& n : d.names) names += (names.empty() ? "\"" : ", \"") + n + "\"";
        text += "  " + d.table + ": " + names +
                (d.setting.empty() ? "" : " in scenario \"" + d.setting + "\"") +
                (d.within.empty() ? "" : " in " + d.within) + ", " + std::to_string(d.rows) +
                " rows\n";
    }
    if (apart)
        return text +
               "These spellings fold alike by this version's rule but are participants of their "
               "own until the upgrade. Resolve each: orvex-lab delete --subject NAME --yes, NAME "
               "spelled as listed, removes that spelling's participant and every row of theirs; "
               "then run the upgrade again.";
    text +=
        "Resolve each name, then start again: orvex-lab delete --subject NAME --keep-first --yes "
        "keeps the first registration and term orders and removes the later ones; orvex-lab "
        "delete --subject NAME --yes removes the participant and every row of theirs.";
    return text;
}

void refuseDuplicateNames(Connection& connection, int version, const std::string& where) {
    if (version >= uniqueNamesVersion) return;
    auto duplicates = duplicateNames(connection);
    if (!duplicates.empty()) throw DuplicateNamesFound(where, std::move(duplicates));
}

int schemaVersion(Connection& connection) {
    auto statement = connection.query("PRAGMA user_version", {});
    std::vector<Value> row;
    return statement->step(row) ? static_cast<int>(row[0].integer()) : 0;
}

bool upgradeSchema(Connection& connection, const std::filesystem::path& file) {
    auto refuseNewer = [&](int version) {
        if (version > currentSchemaVersion)
            throw NewerDatabaseFile(
                file.string() + " was made by a newer version of Orvex (schema version " +
                std::to_string(version) + "; this program knows up to " +
                std::to_string(currentSchemaVersion) + "). Use that version of the program.");
    };
    int version = schemaVersion(connection);
    refuseNewer(version);
    if (version == currentSchemaVersion) return false;
    connection.execute("BEGIN IMMEDIATE");
    try {
        // Another copy may have brought the file up to date while this one waited for the lock.
        version = schemaVersion(connection);
        refuseNewer(version);
        refuseDuplicateNames(connection, version, file.string());
        for (int step = version; step < currentSchemaVersion; ++step)
            for (const std::string& statement : upgradeSteps().at(static_cast<std::size_t>(step)))
                connection.execute(statement);
        connection.execute("PRAGMA user_version = " + std::to_string(currentSchemaVersion));
        connection.execute("COMMIT");
    } catch (...) {
        try {
            connection.execute("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    return version != currentSchemaVersion;
}

void bringUpToDate(Backend& backend, const std::filesystem::path& file) {
    int version = 0;
    try {
        version = schemaVersion(*backend.open(true));
    } catch (const EngineError&) {
        return;
    }
    if (version == currentSchemaVersion) return;
    // An upgrade writes every table; a damaged file is left as it is for its backup to replace.
    if (auto fault = checkIntegrity(backend))
        throw std::runtime_error("Cannot bring " + file.string() + " up to date: " + fault->what());
    try {
        auto connection = backend.open(false);
        // A reader of another program may hold the file for a moment.
        connection->execute("PRAGMA busy_timeout = 10000");
        upgradeSchema(*connection, file);
    } catch (const EngineError& e) {
        throw std::runtime_error("Cannot bring " + file.string() + " up to date: " + e.what());
    }
}

}  // namespace orvex::db
