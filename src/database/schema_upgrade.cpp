#include "database/schema_upgrade.h"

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
    };
    return steps;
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
