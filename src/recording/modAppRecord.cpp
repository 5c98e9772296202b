#include "recording/modAppRecord.h"

#include "core/convert.h"
#include "shell/app.h"
#include "shell/frmOptions.h"
#include "shell/frmOrvex.h"

namespace orvex {

std::string modAppRecord::recordEvent(const std::string& action, std::int16_t actionNum,
                                      const std::string& input, bool output) {
    // Counted before the table is opened, so a retried open keeps the event's number.
    ++app_.episode.eventCounter;
    frmOrvex& main = app_.main();
    const DateTime now = app_.host.now();
    auto rs = app_.database.openTable("dataEvents", false, "Recording event " + action);
    rs.addNew();
    rs.setField("EventID", app_.currentSubject + padded(app_.trialNumber, 2) + "_" +
                               padded(app_.episode.eventCounter, 3));
    rs.setField("Subject", app_.currentSubject);
    rs.setField("Trial", app_.trialNumber);
    rs.setField("Date", dateText(now));
    rs.setField("Time", timeOfDayText(now));
    rs.setField("SimTime", main.lblClock.caption());
    rs.setField("Health", main.lblHealth.caption());
    rs.setField("Action", action);
    rs.setField("ActionNum", actionNum);
    rs.setField("Input", input);
    rs.setField("Output", output);
    rs.setField("DiagnosisID", app_.episode.diagnosisStateId);
    std::string eventId = rs.field("EventID").text();
    rs.update();
    rs.close();
    app_.database.closeDatabase();
    return eventId;
}

void modAppRecord::recordTrialStart() {
    modPatient& patients = app_.patient;
    const DateTime now = app_.host.now();
    auto rs = app_.database.openTable("dataTrial", false, "Recording pre-trial information");
    rs.addNew();
    rs.setField("Subject", app_.currentSubject);
    rs.setField("Setting", app_.currentSetting);
    rs.setField("Date", dateText(now));
    rs.setField("StartTime", timeOfDayText(now));
    rs.setField("Trial", app_.trialNumber);
    rs.setField("PatientID", patients.currentPatient + 1);
    rs.setField("TestResults", patients.symptomPatternText());
    rs.setField("Disease", patients.current().disease);
    rs.setField("Score", app_.currentScore);
    rs.update();
    rs.close();
    app_.database.closeDatabase();
}

void modAppRecord::recordTrialEnd() {
    frmOrvex& main = app_.main();
    const EpisodeState& episode = app_.episode;
    auto rs = app_.database.openTable(
        "SELECT * FROM [dataTrial] WHERE [Subject] = ? AND [Trial] = ?", false,
        "Recording end of trial information", {app_.currentSubject, app_.trialNumber});
    if (rs.eof()) {
        rs.close();
        app_.database.closeDatabase();
        app_.host.message("Trial start index somehow was not stored", "Error post-recording trial");
        app_.host.endProgram();
    }
    rs.edit();
    rs.setField("EndTime", timeOfDayText(app_.host.now()));
    rs.setField("SimTime", app_.cycle.simTimeText);
    rs.setField("ActualTime", app_.cycle.actualTimeText);
    rs.setField("EndHealth", app_.health.healthTenths / 10.0);
    rs.setField("Tests", episode.testCount);
    rs.setField("Diagnoses", episode.diagnosisCount);
    rs.setField("Treatments", episode.treatmentCount);
    // The comparison texts are taken from the feedback panel as the episode's end left it.
    rs.setField("Guess", app_.patient.current().diagnosis);
    rs.setField("GuessBelief", main.lblDiagnosisBelief.caption());
    rs.setField("DiseaseBelief", main.lblDiseaseBelief.caption());
    rs.setField("pGuess", main.lblDiagChance.caption());
    rs.setField("pDisease", main.lblDiseaseChance.caption());
    rs.setField("LastTreatment", main.lblYourTreatment.caption());
    rs.setField("CorrectTreatment", main.lblBestTreatment.caption());
    rs.setField("pLastHeal", main.lblYourHeal.caption());
    rs.setField("pCorrectHeal", main.lblActualHeal.caption());
    if (app_.options().chkRisk.checked()) {
        rs.setField("pLastHarm", main.lblYourHurt.caption());
        rs.setField("pCorrectHarm", main.lblActualHurt.caption());
    }
    rs.setField("Penalty", app_.display.lastPenalty);
    rs.setField("Score", app_.currentScore);
    rs.setField("Result", app_.patient.current().status);
    if (episode.patientSaved) rs.setField("Saved", 1);
    rs.update();
    rs.close();
    app_.database.closeDatabase();
}

}  // namespace orvex
