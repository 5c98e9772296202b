/*
 * Writes the experiment's rows: one per participant action, one per trial with its conditions, and
 * the scenario files the run loaded. Each method opens its own table, fills fields from the shared
 * run state and the screens, and lets the recordset's update store them. recordScenarioContent has
 * to come before the first recordTrialStart, because the checksum it leaves in the run conditions
 * is copied into each trial's conditions. recordTrialEnd finds the row recordTrialStart added by
 * subject and trial number, so neither may change while the episode is under way.
 */
#include "recording/modAppRecord.h"

#include "core/convert.h"
#include "core/version.h"
#include "database/scenario_files.h"
#include "database/table_use.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

// Builds the row from the run state at the moment of the call: callers pass only what is
// particular to the action, while the clock and health texts are taken as the status display shows
// them.
std::string modAppRecord::recordEvent(const std::string& action, std::int16_t actionNum,
                                      const std::string& input, bool output) {
    // Counted before the table is opened, so a retried open keeps the event's number.
    ++run_.episode.eventCounter;
    const StatusDisplay status = statusDisplay(screens_);
    const DateTime now = run_.host.now();
    db::TableUse rs(run_.database, "dataEvents", false, "Recording event " + action);
    rs->addNew();
    // Subject, two-digit trial and three-digit event number: the seventh event of trial 3 of "jo"
    // becomes "jo03_007". The event counter restarts with each episode, so the trial number is
    // what keeps the keys of different episodes apart.
    rs->setField("EventID", run_.currentSubject + padded(run_.trialNumber, 2) + "_" +
                                padded(run_.episode.eventCounter, 3));
    rs->setField("Subject", run_.currentSubject);
    rs->setField("Trial", run_.trialNumber);
    rs->setField("Date", dateText(now));
    rs->setField("Time", timeOfDayText(now));
    rs->setField("SimTime", status.lblClock.caption());
    rs->setField("Health", status.lblHealth.caption());
    rs->setField("Action", action);
    rs->setField("ActionNum", actionNum);
    rs->setField("Input", input);
    rs->setField("Output", output);
    rs->setField("DiagnosisID", run_.episode.diagnosisStateId);
    rs->setField("TimeUtc", utcText(run_.host.utcNow()));
    rs->setField("SimMinutes", clock_.elapsedMinutes);
    // Read while the new row is still the current one, before update ends the edit.
    std::string eventId = rs->field("EventID").text();
    rs->update();
    return eventId;
}

void modAppRecord::recordScenarioContent() {
    const db::ScenarioContent content = db::readScenario(run_.database, "Reading scenario content");
    const std::vector<db::ScenarioFile> files =
        db::scenarioFiles(content, run_.folder.patientsFolder());
    const std::string checksum = db::scenarioChecksum(files);
    // Set before the lookup below, so trials get the checksum even when the content is already
    // stored and the method returns early.
    run_.conditions.scenarioChecksum = checksum;
    db::TableUse rs(run_.database, "SELECT * FROM [dataScenarioContent] WHERE [Checksum] = ?",
                    false, "Recording scenario content", {checksum});
    // One row under this checksum is taken to mean that the whole set of files is there.
    if (!rs->eof()) return;
    for (const db::ScenarioFile& file : files) {
        rs->addNew();
        rs->setField("Checksum", checksum);
        rs->setField("Name", file.name);
        rs->setField("Content", db::Bytes{file.bytes});
        rs->update();
    }
}

void modAppRecord::recordTrialStart() {
    const modPatient& patients = patient_;
    const DateTime now = run_.host.now();
    db::TableUse rs(run_.database, "dataTrial", false, "Recording pre-trial information");
    rs->addNew();
    rs->setField("Subject", run_.currentSubject);
    rs->setField("Setting", run_.currentSetting);
    rs->setField("Date", dateText(now));
    rs->setField("StartTime", timeOfDayText(now));
    rs->setField("Trial", run_.trialNumber);
    // currentPatient counts from 0 and PatientID from 1, so the first patient is stored as 1.
    rs->setField("PatientID", patients.currentPatient + 1);
    rs->setField("TestResults", patients.symptomPatternText());
    rs->setField("Disease", patients.current().disease);
    // The score before the episode; recordTrialEnd overwrites it in the same row.
    rs->setField("Score", run_.currentScore);
    rs->setField("StartUtc", utcText(run_.host.utcNow()));
    rs->update();
    // In the start row's transaction: no trial is stored without its conditions.
    rs->addRowTo("dataConditions", trialConditions());
}

std::vector<std::pair<std::string, db::Value>> modAppRecord::trialConditions() {
    const frmOptions& options = screens_.options();
    const RunConditions& run = run_.conditions;
    std::vector<std::pair<std::string, db::Value>> fields{
        {"Subject", run_.currentSubject},
        {"Trial", run_.trialNumber},
        {"Participant", run.participant.empty() ? run_.currentSubject : run.participant},
        {"Setting", run_.currentSetting},
        {"TestLengthSetting", run_.testLengthSetting},
        {"Time", options.minutesPerPatient()},
        {"SimRate", options.simulationRate()},
        {"StartHour", options.startHour()},
        {"StartMin", options.startMinute()},
    };
    // Column names come from the option screen's own lists, so a box added there also becomes a
    // field here and needs a matching column in dataConditions.
    for (const auto& number : frmOptions::numberBoxes())
        fields.emplace_back(std::string(number.column), options.number(number));
    // An entry without a box pointer takes its value from treatmentProperty() instead of a check
    // box.
    for (const auto& yesNo : frmOptions::yesNoBoxes())
        fields.emplace_back(std::string(yesNo.column),
                            yesNo.box ? db::Value((options.*yesNo.box).checked())
                                      : db::Value(options.treatmentProperty()));
    fields.emplace_back("ScenarioChecksum", run.scenarioChecksum);
    fields.emplace_back("ProgramVersion", std::string(programVersion()));
    fields.emplace_back("Station", run.station);
    // As decimal text: a server's whole-number columns hold 32 bits only.
    fields.emplace_back("Seed", std::to_string(run.seed));
    fields.emplace_back("Source", run.source);
    return fields;
}

void modAppRecord::recordTrialEnd(const FeedbackTexts& feedback) {
    const EpisodeState& episode = run_.episode;
    db::TableUse rs(run_.database, "SELECT * FROM [dataTrial] WHERE [Subject] = ? AND [Trial] = ?",
                    false, "Recording end of trial information",
                    {run_.currentSubject, run_.trialNumber});
    // edit() below needs a current row, so a trial without a start row goes to the error message
    // and the end of the program.
    if (rs->eof()) {
        rs.close();
        run_.host.message("Trial start index somehow was not stored", "Error post-recording trial");
        run_.host.endProgram();
    }
    rs->edit();
    rs->setField("EndTime", timeOfDayText(run_.host.now()));
    rs->setField("SimTime", run_.episode.simTimeText);
    rs->setField("ActualTime", run_.episode.actualTimeText);
    // Dividing by 10.0 keeps the tenth: 873 is stored as 87.3.
    rs->setField("EndHealth", health_.healthTenths / 10.0);
    rs->setField("Tests", episode.testCount);
    rs->setField("Diagnoses", episode.diagnosisCount);
    rs->setField("Treatments", episode.treatmentCount);
    rs->setField("Guess", feedback.guess);
    rs->setField("GuessBelief", feedback.guessBelief);
    rs->setField("DiseaseBelief", feedback.diseaseBelief);
    rs->setField("pGuess", feedback.pGuess);
    rs->setField("pDisease", feedback.pDisease);
    rs->setField("LastTreatment", feedback.lastTreatment);
    rs->setField("CorrectTreatment", feedback.correctTreatment);
    rs->setField("pLastHeal", feedback.pLastHeal);
    rs->setField("pCorrectHeal", feedback.pCorrectHeal);
    // With the risk option off, both harm fields are left untouched, which keeps "not applicable"
    // apart from a harm of zero.
    if (screens_.options().chkRisk.checked()) {
        rs->setField("pLastHarm", feedback.pLastHarm);
        rs->setField("pCorrectHarm", feedback.pCorrectHarm);
    }
    rs->setField("Penalty", run_.lastPenalty);
    rs->setField("Score", run_.currentScore);
    rs->setField("Result", patient_.current().status);
    // Written only for a saved patient; otherwise the field stays as the start row left it.
    if (episode.patientSaved) rs->setField("Saved", 1);
    rs->setField("EndUtc", utcText(run_.host.utcNow()));
    rs->update();
}

}  // namespace orvex
