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

// What the treatment panel shows, as the window first stands: everything shown and taking input.
struct TreatmentPanelState {
    std::vector<std::string> choices;  // the names the treatment box offers
    std::string choice;                // the name in the treatment box, as last read or chosen
    std::vector<std::string> lines;    // the table, its header line first
    bool riskLegend = false;           // the table's title carries the risk legend
    bool tableShown = true;            // the table's title stands
    bool open = true;                  // the panel stands (after a commit)
    bool accepting = true;             // the box, the table and Prescribe take input
};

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
    // The treatment panel, written to the window by showTreatmentPanel and by nothing else; the
    // name the participant typed or chose is read back by readTreatmentChoice.
    TreatmentPanelState panel;

    void loadTreatments();
    void buildTreatmentList();
    // The best treatment for the current patient's disease, into the patient record.
    void findBestTreatment();

    // A new patient: no name chosen, the panel hidden until a commit, taking input, with its
    // table's title where the options show the table.
    void startTreatments(bool tableShown);
    // A commit in the treatments mode shows the panel.
    void openTreatments();
    // The end of an episode: the panel stays as it is and takes no more input.
    void closeTreatments();

    // Choosing by a line of the table (line 0 is the header) and prescribing.
    void lstTreatments_Click();
    void lstTreatments_DblClick();
    void prescribeTreatment();
    // `healed`: a heal is pending after the prescription's help draw (the row's Heal).
    void recordTreatment(const std::string& eventId, std::int16_t help, std::int16_t hurt,
                         bool healed);

private:
    // A fill of the table clears its chosen line, so the table is filled only when it is built
    // (for each patient), not whenever the panel is shown.
    void showTreatmentPanel(bool fillTable = false);
    void readTreatmentChoice();

    Run& run_;
    Screens& screens_;
    const modDisease& disease_;
    modPatient& patient_;
    modHealth& health_;
    modAppRecord& record_;
    EpisodeEnding& ending_;
};

}  // namespace orvex
