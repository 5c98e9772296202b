/*
 * Describes the tables an experiment records and the tables that define a scenario: their columns,
 * value formats, keys and allowed values. Two static lists are built on first use, the scenario
 * list before the recorded one, because dataConditions copies its columns from tblAppDefault. The
 * recorded list is assembled in steps: literal columns, then Subject and Trial for the detail
 * tables, then keys and value lists, then two more columns for dataGetTests. Callers get
 * references or pointers into these lists, which stay valid and unchanged while the program runs.
 * An unknown name gives a null pointer in a public lookup, but throws std::logic_error during the
 * build.
 */
#include "database/table_description.h"

#include <stdexcept>

namespace orvex::db {

namespace {

using T = FieldType;

// The key is a single text: subject jo, trial 3 and event 1 give jo03_001. Padding stops at three
// digits, so event 1000 gives jo03_1000, which sorts as text before jo03_999.
constexpr std::string_view eventKey =
    "subject & trial \"00\" & \"_\" & event number \"000\" (more digits past 999)";
// Same shape as the event key with a two-digit ending: state 2 of jo's trial 3 is jo03_02, and the
// state before a first commit is jo03_00.
constexpr std::string_view stateKey = "subject & trial \"00\" & \"_\" & state \"00\"";
// Fixed width with the largest unit first, so sorting these values as text also sorts them by
// time.
constexpr std::string_view isoUtc = "YYYY-MM-DDThh:mm:ss.sssZ (UTC)";
// The fields that use this wording and its three variants are Text, so 0.50 keeps both decimals
// and an empty value stays distinct from a probability of 0. The variants differ only in when the
// field is empty.
constexpr std::string_view probability = "probability, two decimals: 0.35";
constexpr std::string_view probabilityOrEmpty =
    "probability, two decimals: 0.35; empty without a commit";
constexpr std::string_view treatmentChance =
    "probability, two decimals: 0.35; empty without a prescription";
constexpr std::string_view bestChance =
    "probability, two decimals: 0.35; empty when the scenario has no treatments";
constexpr std::string_view hexChecksum = "64 hex digits";
constexpr std::string_view keySubject = "the participant's login name, as in dataEvents.Subject";
constexpr std::string_view keyTrial =
    "episode number (dataTrial.Trial); with Subject and the key it names one episode";
constexpr std::string_view earlierRows =
    "empty on a row recorded before the column existed whose key names no single episode";
// The dial repeats every twelve simulated hours. At a SimRate of 6 that is two real minutes, so
// one episode can show the same text more than once; dataEvents.SimMinutes is the value to use for
// elapsed time.
constexpr std::string_view clockText = "hh:mm, 12-hour dial of the simulated clock";
constexpr std::string_view timeOfDay = "hh:mm:ss, 24-hour time of day";
constexpr std::string_view isoDate = "YYYY-MM-DD";
// The wording for a reader and the numbers in percentRange state the same limits and have to
// change together.
constexpr std::string_view percent = "whole percent 0..100";
constexpr Range percentRange{0, 100};
constexpr Range yesNo{0, 1};

// The block shared by tblBaseRates and tblDiseaseSymptom: Count, then D1 to D6, seven columns in
// all. The caller supplies the two meanings, since a D column holds a base rate in one table and a
// symptom's chance in the other. With four diseases, Count is 4 and D1 to D4 are the columns in
// use.
std::vector<FieldDescription> diseaseColumns(std::string_view count, std::string_view value) {
    static constexpr std::string_view names[] = {"D1", "D2", "D3", "D4", "D5", "D6"};
    // The upper limit 6 is the number of names above. A seventh disease needs both changed, and
    // the plus and minus columns of tblTreatments as well.
    std::vector<FieldDescription> fields{{"Count", T::Integer, count, "", Range{0, 6}}};
    for (std::string_view name : names)
        fields.push_back({name, T::Integer, value, percent, percentRange});
    return fields;
}

// Subject and Trial beside the key of a detail row.
void addEpisodeColumns(TableDescription& table) {
    // The text key alone can be ambiguous, because nothing separates the subject from the trial:
    // jo in trial 112 and jo1 in trial 12 both give jo112_001. These two columns settle which
    // episode is meant. They go at the end, after the columns the table declares itself.
    table.fields.push_back({"Subject", T::Text, keySubject, earlierRows});
    table.fields.push_back({"Trial", T::Integer, keyTrial, earlierRows});
}

// Builds dataConditions from three leading columns, a copy of each column in `options`, and five
// closing columns about the run. An option added to tblAppDefault therefore appears here too,
// without a second edit. Its name must differ from the eight fixed ones, as find() returns only
// the first field of a name.
TableDescription conditions(const TableDescription& options) {
    TableDescription table{
        "dataConditions",
        "one row per trial, stored with its start row: the options as the episode applied them "
        "(read from the options screen, under the columns of tblAppDefault), the scenario and "
        "the run",
        {
            {"Subject", T::Text, "the participant's login name (dataTrial.Subject)", ""},
            {"Trial", T::Integer, "episode number (dataTrial.Trial)", ""},
            {"Participant", T::Text,
             "the participant's name as registered (SubjectInfo.Subject); logins differing in "
             "letter case share it",
             ""},
        }};
    // Taken by value on purpose: the changes below touch this copy and leave the scenario table's
    // own description intact.
    for (FieldDescription field : options.fields) {
        // The numeric limits stay with the scenario table, so no recorded field carries a range.
        // The format text is kept: Time still reads "1..30" here.
        field.range.reset();
        table.fields.push_back(field);
    }
    // The closing columns follow the options, so a new option lands before ScenarioChecksum and
    // not at the end of the row.
    table.fields.push_back({"ScenarioChecksum", T::Text,
                            "SHA-256 of the scenario content the trial ran on "
                            "(dataScenarioContent.Checksum)",
                            hexChecksum});
    table.fields.push_back(
        {"ProgramVersion", T::Text, "version of the program that recorded the trial", "1.2.3"});
    table.fields.push_back({"Station", T::Text, "host name of the computer the trial ran on", ""});
    // Text and not Integer because the largest seed, 18446744073709551615, is beyond a signed
    // 64-bit integer, which ends at 9223372036854775807. As text every digit survives.
    table.fields.push_back(
        {"Seed", T::Text,
         "seed of the run's random generator (orvex-lab simulate: one per participant, "
         "made from its --seed)",
         "decimal digits, 0 to 18446744073709551615"});
    // The three words in the format text are repeated as levels in addKeysAndLevels; a new kind of
    // player has to be added in both places.
    table.fields.push_back({"Source", T::Text,
                            "who played: a participant, or the strategy of a scripted one",
                            "participant, random or bayes"});
    return table;
}

// Finds a table by its exact name for changes during the build. A missing name can only be a
// mistake in this code, so it throws instead of returning null. The reference points into the
// vector and ends its life if the vector grows.
TableDescription& tableIn(std::vector<TableDescription>& tables, std::string_view name) {
    for (auto& table : tables)
        if (table.table == name) return table;
    throw std::logic_error("no table " + std::string(name));
}

// Goes through the non-const find(), so the caller can set levels or a pattern in place. A
// misspelt table or field stops the build at once with the name in the message. Use the reference
// before adding fields to that table, since growth may move them.
FieldDescription& fieldIn(std::vector<TableDescription>& tables, std::string_view table,
                          std::string_view field) {
    FieldDescription* found = tableIn(tables, table).find(field);
    if (!found) throw std::logic_error("no field " + std::string(field));
    return *found;
}

// The keys of the recorded tables, and the fixed lists and patterns of their values. An episode
// is a participant's login name and trial number; every detail row names its event within it.
void addKeysAndLevels(std::vector<TableDescription>& tables) {
    // The column names in these key lists are not looked up, unlike the table names. They have to
    // match the declared fields letter for letter, or a key would name a column that does not
    // exist.
    const std::vector<std::string_view> episode{"Subject", "Trial"};
    const std::vector<std::string_view> event{"Subject", "Trial", "EventID"};
    tableIn(tables, "dataTrial").primaryKey = episode;
    tableIn(tables, "dataConditions").primaryKey = episode;
    // A foreign key is written as own columns, target table, target columns. Sharing the episode
    // as primary key as well means one conditions row at most for each trial row.
    tableIn(tables, "dataConditions").foreignKeys = {{episode, "dataTrial", episode}};
    tableIn(tables, "dataEvents").primaryKey = event;
    tableIn(tables, "dataEvents").foreignKeys = {{episode, "dataTrial", episode}};
    // These tables use the event's whole key as their own, so an event has at most one row in
    // each: one action orders one test, takes one note or prescribes one treatment.
    for (const char* detail : {"dataGetTests", "dataGetSymptoms", "dataTreatments"}) {
        tableIn(tables, detail).primaryKey = event;
        tableIn(tables, detail).foreignKeys = {{event, "dataEvents", event}};
    }
    // One Diagnose event writes a row for every hypothesis in use, so the event key repeats and
    // Order has to complete it. Three hypotheses committed in jo03_004 give three rows, told apart
    // by Order.
    tableIn(tables, "dataHypotheses").primaryKey = {"Subject", "Trial", "EventID", "Order"};
    tableIn(tables, "dataHypotheses").foreignKeys = {{event, "dataEvents", event}};
    tableIn(tables, "dataHypothesisState").primaryKey = {"Subject", "Trial", "StateID"};
    // Tied to the episode and not to an event, because state 00 exists before any commit. The link
    // from dataEvents.DiagnosisID is not declared as a foreign key: outside the all-diseases mode
    // an event can name state 00, which then has no row.
    tableIn(tables, "dataHypothesisState").foreignKeys = {{episode, "dataTrial", episode}};
    // The recorded tables have no foreign key to this one, because a login may differ in letter
    // case from the registered name. A trial stored under Jo and a registration under jo meet
    // through dataConditions.Participant.
    tableIn(tables, "SubjectInfo").primaryKey = {"Subject"};
    tableIn(tables, "SubjectSettings").primaryKey = {"Subject", "Setting"};
    // A checksum covers a whole set of files and repeats once per file, so the file name completes
    // the key. For the same reason dataConditions.ScenarioChecksum alone does not point to a
    // single row here.
    tableIn(tables, "dataScenarioContent").primaryKey = {"Checksum", "Name"};

    // These texts also stand in the field's format text in buildRecorded, and the two lists have
    // to agree. The empty value of an episode still under way is not listed as a level.
    fieldIn(tables, "dataTrial", "Result").levels = {"Dead",
                                                     "Saved",
                                                     "Correct Treatment",
                                                     "Wrong Treatment",
                                                     "Diagnosed Right",
                                                     "Diagnosed Wrong",
                                                     "Time End",
                                                     "Aborted by Options"};
    // Only the filled value is listed. A patient who was not saved has an empty field, not 0, so a
    // count of zeros finds nothing. Heal and Harm of dataTreatments work the same way.
    fieldIn(tables, "dataTrial", "Saved").levels = {"1"};
    // The length is left open because it follows the scenario's number of symptom names. Leading
    // zeros carry meaning: 0010 read as a number would become 10 and lose two symptoms.
    fieldIn(tables, "dataTrial", "TestResults").pattern = "[01]+";
    fieldIn(tables, "dataEvents", "Action").levels = {"Testing", "Prescribe", "AddSymptom",
                                                      "RemoveSymptom", "Diagnose"};
    // The blank at the end is part of the stored text: "75.0 " and "100.0 " match, "75.0" does
    // not. Trimming the pattern would reject the recorded values.
    fieldIn(tables, "dataEvents", "Health").pattern = "[0-9]{1,3}\\.[0-9] ";
    fieldIn(tables, "dataGetTests", "Result").levels = {"Present", "Absent"};
    fieldIn(tables, "dataTreatments", "Heal").levels = {"1"};
    fieldIn(tables, "dataTreatments", "Harm").levels = {"1"};
    fieldIn(tables, "SubjectInfo", "Gender").levels = {"Female", "Male"};
    fieldIn(tables, "dataConditions", "Source").levels = {"participant", "random", "bayes"};
    // Lower case only, in line with the digests that Sha256::hex produces; the same digest in
    // capitals does not match.
    fieldIn(tables, "dataConditions", "ScenarioChecksum").pattern = "[0-9a-f]{64}";
}

// Builds the recorded tables in the order recordedTables() hands them out. `options` is the
// finished description of tblAppDefault, needed only for dataConditions. Throws std::logic_error
// if a later step names a table or field that the literal list lacks.
std::vector<TableDescription> buildRecorded(const TableDescription& options) {
    // The five detail tables are declared here without Subject and Trial, which are appended
    // below. dataEvents declares both itself and must stay out of that loop, or it would hold them
    // twice.
    std::vector<TableDescription> tables = {
        {"dataTrial",
         "one row per episode (patient), added when it starts and completed when it ends",
         {
             {"Subject", T::Text, "the participant's login name", ""},
             {"Setting", T::Text, "the scenario chosen at login", ""},
             {"Date", T::Date, "date the episode started", isoDate},
             {"StartTime", T::Text, "time of day the episode started", timeOfDay},
             {"Trial", T::Integer, "episode number of the participant, continued across logins",
              ""},
             {"PatientID", T::Integer, "the patient's position in tblPatients", "1-based"},
             {"TestResults", T::Text,
              "the patient's symptoms: one digit per symptom name of the scenario (10 in the "
              "demo), the last n standing for the n symptom rows in order; keep it as text",
              "digits 1 present, 0 absent"},
             {"Disease", T::Text, "the disease drawn for the patient", ""},
             {"Score", T::Integer,
              "running score: before the episode while the row is started, "
              "after its scoring once completed",
              "points"},
             {"EndTime", T::Text, "time of day the episode ended; empty while started", timeOfDay},
             {"SimTime", T::Text, "simulated time the episode took", "hh:mm"},
             {"ActualTime", T::Text, "real time the episode took", "m:ss"},
             {"EndHealth", T::Number, "the patient's health at the end", "0.0..100.0"},
             {"Tests", T::Integer, "tests ordered in the episode", "count"},
             {"Diagnoses", T::Integer, "diagnoses committed in the episode", "count"},
             {"Treatments", T::Integer, "treatments prescribed in the episode", "count"},
             {"Guess", T::Text,
              "the diagnosis last committed in the episode: every hypothesis holding the "
              "highest belief, with it",
              "None, or the summary: Sinusitis 72%,  Influenza 72%"},
             {"GuessBelief", T::Text, "feedback: belief in the diagnosed disease",
              probabilityOrEmpty},
             {"DiseaseBelief", T::Text,
              "feedback: belief in the actual disease; 0 when no hypothesis named it",
              "probability, two decimals: 0.35, or 0"},
             {"pGuess", T::Text, "feedback: probability of the diagnosed disease",
              probabilityOrEmpty},
             {"pDisease", T::Text,
              "feedback: probability of the actual disease given the patient's whole symptom "
              "pattern, tested or not",
              probability},
             {"LastTreatment", T::Text,
              "feedback: the last treatment prescribed; empty without a prescription", ""},
             {"CorrectTreatment", T::Text,
              "feedback: the best treatment; empty when the scenario has none", ""},
             {"pLastHeal", T::Text, "feedback: chance the last treatment heals", treatmentChance},
             {"pCorrectHeal", T::Text, "feedback: chance the best treatment heals", bestChance},
             {"pLastHarm", T::Text,
              "feedback: chance the last treatment harms; only with the risk factor",
              treatmentChance},
             {"pCorrectHarm", T::Text,
              "feedback: chance the best treatment harms; only with the risk factor", probability},
             {"Penalty", T::Number, "the episode's belief penalty", "points"},
             {"Result", T::Text, "how the episode ended; empty while started",
              "Dead, Saved, Correct Treatment, Wrong Treatment, Diagnosed Right, Diagnosed "
              "Wrong, Time End, Aborted by Options"},
             {"Saved", T::Integer, "1 when the patient was saved, otherwise empty", "1 or empty"},
             {"StartUtc", T::Text, "when the episode started, in UTC", isoUtc},
             {"EndUtc", T::Text, "when the episode ended, in UTC; empty while started", isoUtc},
         }},
        conditions(options),
        {"dataEvents",
         "one row per action of the participant, written the moment it happens",
         {
             {"EventID", T::Text,
              "key of the event; the detail tables join on Subject, Trial and it", eventKey},
             {"Subject", T::Text, "the participant's login name", ""},
             {"Trial", T::Integer, "episode number (dataTrial.Trial)", ""},
             {"Date", T::Date, "date of the action", isoDate},
             {"Time", T::Text, "time of day of the action", timeOfDay},
             {"SimTime", T::Text, "simulated clock at the action", clockText},
             {"Health", T::Text, "the patient's health shown at the action",
              "one decimal and a trailing blank, \"75.0 \""},
             {"Action", T::Text, "what the participant did",
              "Testing, Prescribe, AddSymptom, RemoveSymptom, Diagnose"},
             {"ActionNum", T::Integer, "ordinal of this kind of action in the episode", ""},
             {"Input", T::Text, "what the action was applied to",
              "TestPosition & n, a treatment, a note text, HypothesisPosition & \"00\""},
             {"Output", T::YesNo, "the action's outcome: test Present, treatment healing",
              "1 yes, 0 no"},
             {"DiagnosisID", T::Text,
              "the diagnosis state in force (dataHypothesisState.StateID); state _00 has a row "
              "there only in the all-diseases mode",
              stateKey},
             {"TimeUtc", T::Text, "when the action happened, in UTC", isoUtc},
             {"SimMinutes", T::Integer,
              "simulated minutes of the episode passed at the action (clock ticks since its "
              "start); empty on a row recorded before the column existed",
              "minutes"},
         }},
        {"dataGetTests",
         "one row per ordered test",
         {
             {"EventID", T::Text, "the Testing event (dataEvents.EventID)", eventKey},
             {"Number", T::Integer, "ordinal of the test in the episode", "1-based"},
             {"Position", T::Integer, "row of the test on the screen", "1-based"},
             {"Test", T::Text, "the test's name as the participant saw it", ""},
             {"Result", T::Text, "the test's result", "Present or Absent"},
         }},
        {"dataGetSymptoms",
         "one row per symptom note ever taken",
         {
             {"EventID", T::Text, "the AddSymptom event (dataEvents.EventID)", eventKey},
             {"ListItem", T::Text, "the note's text without its list number", ""},
             {"FromIntro", T::YesNo, "the note was taken from the patient's description",
              "1 yes, 0 typed"},
             {"Deleted", T::YesNo, "the note was removed later", "1 yes, 0 no"},
         }},
        {"dataTreatments",
         "one row per prescription",
         {
             {"EventID", T::Text, "the Prescribe event (dataEvents.EventID)", eventKey},
             {"Number", T::Integer, "ordinal of the prescription in the episode", "1-based"},
             {"Treatment", T::Text, "the treatment's name", ""},
             {"Help", T::Integer, "the treatment's chance to help the patient's disease", percent},
             {"Heal", T::Number, "1 when the help draw succeeded, otherwise empty", "1 or empty"},
             {"Hurt", T::Integer, "the treatment's chance to hurt the patient's disease", percent},
             {"Harm", T::Number, "1 when the prescription harmed, otherwise empty", "1 or empty"},
         }},
        {"dataHypotheses",
         "one row per hypothesis in use at each diagnosis commit",
         {
             {"EventID", T::Text, "the Diagnose event (dataEvents.EventID)", eventKey},
             {"Number", T::Integer, "the diagnosis state number", "1-based"},
             {"Order", T::Integer, "row of the hypothesis on the diagnosis screen", "1-based"},
             {"Total", T::Integer, "hypotheses in use at the commit", "count"},
             {"Guess", T::Text, "the disease named by the hypothesis", ""},
             {"Belief", T::Integer, "the hypothesis' belief meter", "0..100"},
         }},
        {"dataHypothesisState",
         "one row per diagnosis state; state 00 is the initial one (all-diseases mode)",
         {
             {"StateID", T::Text, "key of the state (dataEvents.DiagnosisID)", stateKey},
             {"H1", T::Integer, "belief meter of hypothesis row 1; empty when unused", "0..100"},
             {"H2", T::Integer, "belief meter of hypothesis row 2; empty when unused", "0..100"},
             {"H3", T::Integer, "belief meter of hypothesis row 3; empty when unused", "0..100"},
             {"H4", T::Integer, "belief meter of hypothesis row 4; empty when unused", "0..100"},
         }},
        {"SubjectInfo",
         "one row per participant, from the subject information screen",
         {
             {"Subject", T::Text, "the participant's login name", ""},
             {"Major", T::Text, "field of study as given", ""},
             {"Gender", T::Text, "as chosen", "Female or Male"},
             {"Age", T::Text, "age as typed", ""},
             {"Date", T::Date, "date of registration", isoDate},
             {"Time", T::Text, "time of day of registration", timeOfDay},
             {"History", T::Text, "medical history as typed", "at most 250 characters"},
         }},
        {"SubjectPilots",
         "one row per participant marked as a pilot (orvex-lab pilot); their rows are kept "
         "beside the others: an analysis leaves out the subjects listed here",
         {
             {"Subject", T::Text, "the participant's login name, as registered", ""},
             {"MarkedUtc", T::Text, "when the participant was marked", isoUtc},
         }},
        {"SubjectSettings",
         "one row per participant and scenario: the names dealt to the positions",
         {
             {"Subject", T::Text, "the participant's login name", ""},
             {"Setting", T::Text, "the scenario", ""},
             {"DiseaseOrder", T::Text, "disease names in position order",
              "comma-separated, no blanks added"},
             {"TestOrder", T::Text, "symptom (test) names in position order",
              "comma-separated, no blanks added"},
         }},
        {"dataTimeline",
         "every input that changed a session (participant and moderator), in order, with its "
         "position in the run; what orvex-lab replay plays again",
         {
             {"Subject", T::Text, "the participant's login name (dataTrial.Subject)", ""},
             {"Trial", T::Integer,
              "the episode under way, or the last one before the input (dataTrial.Trial)", ""},
             {"Session", T::Integer, "the participant's login it belongs to, counted from 1", ""},
             {"Step", T::Integer, "order of the input within its session, from 1", ""},
             {"Action", T::Text,
              "what happened: Login, Options, Start, Note, Evidence, Remove, Issue, IssueRow, "
              "Diagnosis, Cancel, Commit, Line, LineDouble, Prescribe, Key, NextPatient, End, "
              "Tab (the participant chose a tab of the main window; the program's own switches "
              "are not rows)",
              ""},
             {"Input", T::Text,
              "what it was applied to, as the action writes it (Tab: the caption of the tab "
              "chosen, Patient, Tests or Treatments)",
              ""},
             {"ClockTicks", T::Integer, "clock ticks since the episode started", ""},
             {"HealthSteps", T::Integer, "health steps since the episode started", ""},
             {"MonitorSteps", T::Integer, "health monitor steps since the episode started", ""},
             {"Draws", T::Integer, "draws of the run's generator since it was seeded", ""},
             {"TimeUtc", T::Text, "when it happened, in UTC", isoUtc},
         }},
        {"dataScenarioContent",
         "every scenario content a trial ran on, once per checksum: one row per file, the "
         "scenario tables as orvex-lab scenario export writes them and the patients' files",
         {
             {"Checksum", T::Text,
              "SHA-256 of the content's files in order (dataConditions.ScenarioChecksum)",
              hexChecksum},
             {"Name", T::Text, "the file", "tblBaseRates.csv, Patients/jo.txt"},
             {"Content", T::Bytes, "the file's bytes", "base64 in the export"},
         }},
    };
    // A new detail table has to be named here and given its keys in addKeysAndLevels. With the
    // later additions, dataGetTests ends as EventID, Number, Position, Test, Result, Subject,
    // Trial, ShownMinutes, ShownUtc.
    for (const char* detail : {"dataGetTests", "dataGetSymptoms", "dataTreatments",
                               "dataHypotheses", "dataHypothesisState"})
        for (auto& table : tables)
            if (table.table == detail) addEpisodeColumns(table);
    // Needs the whole table list in place, since it looks tables up by name and throws when one is
    // missing. The columns added to dataGetTests after this call get no levels or pattern.
    addKeysAndLevels(tables);
    // When each ordered test's result was shown: beside the episode's columns, as the
    // columns came.
    for (auto& table : tables)
        if (table.table == "dataGetTests")
            table.fields.insert(
                table.fields.end(),
                {
                    {"ShownMinutes", T::Integer,
                     "simulated minutes of the episode passed when the result was shown: an "
                     "event of that minute or later (dataEvents.SimMinutes) that came after the "
                     "test's order had it on screen; empty when the episode ended before it, or "
                     "on a row recorded before the column existed",
                     "minutes"},
                    {"ShownUtc", T::Text,
                     "when the result was shown, in UTC; empty as ShownMinutes", isoUtc},
                });
    return tables;
}

// Builds the tables an experimenter fills in. Unlike the recorded ones, many of their fields carry
// a numeric range beside the format text. Tables with the repeated disease columns are put
// together in a local variable first and then moved into the list.
std::vector<TableDescription> buildScenario() {
    std::vector<TableDescription> tables;
    // The name tblAppDefault and the order of its fields reach beyond this table: recordedTables()
    // looks it up by that name, and dataConditions takes over the fields in this order. Renaming,
    // adding or moving an option changes the recorded table's description too.
    tables.push_back(
        {"tblAppDefault",
         "the experiment options, one row per scenario",
         {
             {"Setting", T::Text, "scenario name", ""},
             {"TestLengthSetting", T::Text, "test-duration profile; selects rows of tblTests", ""},
             {"Time", T::Integer, "real minutes an episode lasts", "1..30", Range{1, 30}},
             {"SimRate", T::Integer, "simulated hours per real minute", "1..20", Range{1, 20}},
             {"StartHour", T::Integer, "clock hour at episode start", "1..12", Range{0, 23}},
             {"StartMin", T::Integer, "clock minute at episode start", "0..59", Range{0, 59}},
             {"InitScore", T::Number, "score when the options are applied", "points"},
             {"TestBuffer", T::Number, "patients before test costs apply", "count"},
             {"BeliefBuffer", T::Number, "patients before belief costs apply", "count"},
             {"TestCost", T::Number, "cost per test", "points"},
             {"MaxBeliefCost", T::Number, "largest belief penalty", "points"},
             {"HealAward", T::Number, "award factor for end health", ""},
             {"CyclePatients", T::YesNo, "start the patient list again when all were shown", "",
              yesNo},
             {"ShowOptions", T::YesNo, "show the options before each patient", "", yesNo},
             {"DiagnoseAfterTests", T::YesNo, "force a hypothesis after each test", "", yesNo},
             {"TimeStopDiagnosis", T::YesNo, "stop time during diagnosis", "", yesNo},
             {"DiagnoseAllDiseases", T::YesNo, "diagnose all diseases", "", yesNo},
             {"YokeBeliefMeters", T::YesNo, "yoke the belief meters", "", yesNo},
             {"Normalize", T::YesNo, "normalize beliefs", "", yesNo},
             {"InitToBaseRates", T::YesNo, "belief meters start at the base rates", "", yesNo},
             {"ViewBaseRates", T::YesNo, "show the base-rate table", "", yesNo},
             {"ViewSymptomDisease", T::YesNo, "show the symptom-to-disease table", "", yesNo},
             {"ViewTreatmentDisease", T::YesNo, "show the treatment table", "", yesNo},
             {"DoTreatments", T::YesNo, "treatments allowed", "", yesNo},
             {"TreatmentProperty", T::Integer,
              "1 only one treatment, -1 apply the risk factor, 0 neither", "-1, 0 or 1",
              Range{-1, 1}},
             {"FeedbackSymptomsP", T::YesNo, "feedback shows symptom probabilities", "", yesNo},
             {"FeedbackTestsResults", T::YesNo, "feedback shows all test results", "", yesNo},
             {"FeedbackDiseaseP", T::YesNo, "feedback shows disease probabilities", "", yesNo},
             {"UseNormalizeScore", T::YesNo, "score with normalized beliefs", "", yesNo},
             {"ShowNormalize", T::YesNo, "show normalized scoring", "", yesNo},
             {"BestTreatment", T::YesNo, "feedback shows the best treatment", "", yesNo},
         }});
    // Terms are dealt to participants and listed in SubjectSettings.DiseaseOrder and TestOrder
    // with commas between them. A comma inside a term would make one name read as two there.
    tables.push_back({"tblVocabulary",
                      "the names dealt to disease and symptom positions",
                      {
                          {"Type", T::Text, "which list the term belongs to", "Disease or Symptom"},
                          {"Term", T::Text, "the name", "no commas"},
                      }});
    // The scenario name comes first, then the shared disease block, eight columns in all. A
    // disease is known only by its position, D1 to D6; its name is dealt separately for each
    // participant.
    TableDescription baseRates{"tblBaseRates",
                               "base rates, one row per scenario, taken by sorted position",
                               {{"Setting", T::Text, "scenario name", ""}}};
    for (auto& field : diseaseColumns("number of the scenario's diseases",
                                      "base rate of the disease at this position"))
        baseRates.fields.push_back(field);
    tables.push_back(std::move(baseRates));
    // InitVisible stands before the Count and D1 to D6 appended below. The table has no column for
    // the symptom's name, so a row is identified by its place among the scenario's rows.
    TableDescription symptoms{
        "tblDiseaseSymptom",
        "chance of each symptom given each disease, one row per symptom",
        {{"Setting", T::Text, "scenario name", ""},
         {"InitVisible", T::YesNo, "the symptom is visible from the start", "", yesNo}}};
    for (auto& field : diseaseColumns("number of disease columns filled",
                                      "chance of the symptom given the disease at this position"))
        symptoms.fields.push_back(field);
    tables.push_back(std::move(symptoms));
    // dataTrial.PatientID records a patient's 1-based position in this table, not the name.
    // Inserting or reordering patients makes the numbers of earlier trials point to someone else.
    tables.push_back({"tblPatients",
                      "the patients, presented in random order",
                      {
                          {"Name", T::Text, "the patient's name", ""},
                          {"Age", T::Integer, "age", "years", Range{0, 32767}},
                          {"Male?", T::YesNo, "the patient is male", "", yesNo},
                          {"Height", T::Integer, "height", "", Range{0, 32767}},
                          {"Weight", T::Integer, "weight", "", Range{0, 32767}},
                          {"Health", T::Integer, "health at the start", "0..100", Range{0, 100}},
                          {"Picture", T::Text, "picture file in Patients/", "file name"},
                          {"Intro", T::Text, "description text file in Patients/", "file name"},
                      }});
    // Setting holds a duration profile here, not a scenario, so scenarios with the same
    // TestLengthSetting share these rows. No column names the test: the third row of a profile is
    // the duration of the third symptom's test.
    tables.push_back({"tblTests",
                      "test durations, one row per test in symptom order",
                      {
                          {"Setting", T::Text, "test-duration profile (TestLengthSetting)", ""},
                          {"Length", T::Number, "duration of the test", "simulated minutes"},
                      }});
    TableDescription treatments{
        "tblTreatments",
        "the treatments with their chances per disease",
        {{"Setting", T::Text, "scenario name", ""}, {"Type", T::Text, "the treatment's name", ""}}};
    // The sign is part of the column name: D2+ is the chance to help disease 2, D2- the chance to
    // hurt it. In SQL such names have to be quoted, or the sign is read as an operator.
    static constexpr std::string_view plus[] = {"D1+", "D2+", "D3+", "D4+", "D5+", "D6+"};
    static constexpr std::string_view minus[] = {"D1-", "D2-", "D3-", "D4-", "D5-", "D6-"};
    // All help columns come before all hurt columns, not in pairs: D1+ to D6+, then D1- to D6-.
    // With Setting and Type that makes 14 columns.
    for (std::string_view name : plus)
        treatments.fields.push_back({name, T::Integer,
                                     "chance to help the disease at this position", percent,
                                     percentRange});
    for (std::string_view name : minus)
        treatments.fields.push_back({name, T::Integer,
                                     "chance to hurt the disease at this position", percent,
                                     percentRange});
    tables.push_back(std::move(treatments));
    return tables;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new FieldType
// that lacks a name here.
std::string_view typeName(FieldType type) {
    switch (type) {
    case FieldType::Text: return "text";
    case FieldType::Integer: return "integer";
    case FieldType::Number: return "number";
    case FieldType::YesNo: return "yes/no";
    case FieldType::Date: return "date";
    case FieldType::Bytes: return "bytes";
    }
    // Reached only for a value outside the listed types, for example one cast from a number; it is
    // then treated as text.
    return "text";
}

// Compares names exactly, letter case included, from the front, and gives null when nothing
// matches. The pointer leads into `fields` and is valid until that vector changes.
const FieldDescription* TableDescription::find(std::string_view name) const {
    for (const auto& f : fields)
        if (f.field == name) return &f;
    return nullptr;
}

// The same search for a description that may still be edited; fieldIn uses it while the lists are
// built. On the finished lists, which are const, the overload above is the one chosen.
FieldDescription* TableDescription::find(std::string_view name) {
    for (auto& f : fields)
        if (f.field == name) return &f;
    return nullptr;
}

// The first call builds the list, and later calls return the same object. Initialisation of a
// local static is thread-safe in C++. If the build throws, the exception reaches the caller and
// the next call tries again.
const std::vector<TableDescription>& recordedTables() {
    // dataConditions takes the columns of tblAppDefault.
    static const std::vector<TableDescription> tables = [] {
        // Calling scenarioTables() here completes that list first, whichever accessor the program
        // uses first. The dependency must stay one-way: buildScenario calling recordedTables()
        // would re-enter an initialisation still in progress, which C++ leaves undefined.
        for (const auto& table : scenarioTables())
            if (table.table == "tblAppDefault") return buildRecorded(table);
        // Reached only when the scenario list has no tblAppDefault. The recorded list is then
        // empty without an error, and findTable() gives null for dataTrial and the rest.
        return std::vector<TableDescription>{};
    }();
    return tables;
}

// Depends on no other list, so it can be called at any time, also while recordedTables() is being
// built.
const std::vector<TableDescription>& scenarioTables() {
    static const std::vector<TableDescription> tables = buildScenario();
    return tables;
}

// Gathers pointers to all 20 descriptions, the 13 recorded tables before the 7 scenario tables,
// each group in its own order. The vector is new on each call, but the pointers lead to the static
// lists and may be kept after it is gone.
std::vector<const TableDescription*> allTables() {
    std::vector<const TableDescription*> tables;
    for (const auto* list : {&recordedTables(), &scenarioTables()})
        for (const auto& t : *list) tables.push_back(&t);
    return tables;
}

// Searches the recorded tables first, then the scenario tables, by exact name: "dataTrial" is
// found, "datatrial" gives null. Callers have to check for null before use; the description found
// belongs to the static list and is not to be freed.
const TableDescription* findTable(std::string_view table) {
    for (const auto* list : {&recordedTables(), &scenarioTables()})
        for (const auto& t : *list)
            if (t.table == table) return &t;
    return nullptr;
}

}  // namespace orvex::db
