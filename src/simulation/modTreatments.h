// The treatments: loaded once per run, shown as a table, prescribed by the participant with a
// random draw against the chance to help (and, in the risk mode, to hurt) the patient's disease;
// in the one-treatment mode the first prescription ends the episode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/modAppRecord.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"
#include "simulation/modHealth.h"
#include "simulation/treatment_table.h"

namespace orvex {

class modTreatments {
public:
    modTreatments(Run& run, Screens& screens, const modDisease& disease, modPatient& patient,
                  modHealth& health, modAppRecord& record, EpisodeEnding& ending)
        : run_(run), screens_(screens), disease_(disease), patient_(patient), health_(health),
          record_(record), ending_(ending) {}

    std::vector<Treatment> treatments;
    std::int16_t scenarioTreatmentCount = 0;
    std::int16_t lastTreatment = 0;  // index of the last prescribed treatment
    bool lastHarm = false;           // the last prescription harmed

    void loadTreatments();
    void buildTreatmentList();
    // The best treatment for the current patient's disease, into the patient record.
    void findBestTreatment();

    // Choosing by a line of the table (line 0 is the header) and prescribing.
    void lstTreatments_Click();
    void lstTreatments_DblClick();
    void prescribeTreatment();
    // `healed`: a heal is pending after the prescription's help draw (the row's Heal).
    void recordTreatment(const std::string& eventId, std::int16_t help, std::int16_t hurt,
                         bool healed);

private:
    Run& run_;
    Screens& screens_;
    const modDisease& disease_;
    modPatient& patient_;
    modHealth& health_;
    modAppRecord& record_;
    EpisodeEnding& ending_;
};

}  // namespace orvex
