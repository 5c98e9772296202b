/*
 * Loads the treatments of a setting, shows them in a panel and settles prescriptions by random
 * draws against the patient's disease. Methods change the panel state and then call
 * showTreatmentPanel, which writes it to the window. That write replaces the text of the treatment
 * box, so a method either reads the box first or sets the choice itself. loadTreatments has to
 * come before the list is built or a treatment prescribed, since both work on the vector it fills.
 * A prescription acts on the patient's health first, then is logged, then stored under the id of
 * its event.
 */
#include "simulation/modTreatments.h"

#include <algorithm>

#include "database/table_use.h"
#include "run/outcomes.h"
#include "scenario/scenario_check.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

namespace {
// A whole number 0..99 from the run's generator.
int percentDraw(Random& random) { return static_cast<int>(random.uniform() * 100); }
}  // namespace

void modTreatments::loadTreatments() {
    // The raw cells are kept beside the treatments because a missing chance becomes 0 there, and
    // the check could no longer tell it from a stored 0.
    std::vector<TreatmentCells> stored;
    {
        db::TableUse rs(run_.database,
                        "SELECT * FROM [tblTreatments] WHERE [Setting] = ? ORDER BY rowid", true,
                        "Loading treatments", {run_.currentSetting});
        treatments.clear();
        const int diseases = disease_.diseaseColumnCount;
        // Only the chances of the setting's diseases are judged; further columns are never drawn.
        const int judged = std::min<int>(diseases, disease_.currentBaseRates().count);
        auto chanceCell = [&](int d, const char* sign) -> StoredCell {
            // Column names count from 1, so disease 0 reads "D1+" for help and "D1-" for hurt.
            const std::string name = "D" + std::to_string(d + 1) + sign;
            return rs->hasField(name) ? StoredCell(rs->field(name)) : std::nullopt;
        };
        for (; !rs->eof(); rs->moveNext()) {
            Treatment treatment;
            TreatmentCells cells{rs->field("Type"), {}, {}};
            treatment.name = cells.name.text();
            for (int d = 0; d < diseases; ++d) {
                const StoredCell help = chanceCell(d, "+"), hurt = chanceCell(d, "-");
                // A missing chance counts as 0, which no draw can fall below, so the treatment
                // never helps that disease.
                treatment.help.push_back(static_cast<std::int16_t>(help ? help->integer() : 0));
                treatment.hurt.push_back(static_cast<std::int16_t>(hurt ? hurt->integer() : 0));
                // With five disease columns and three base rates, a treatment keeps five chances
                // but only the first three go to the check.
                if (d < judged) {
                    cells.help.push_back(help);
                    cells.hurt.push_back(hurt);
                }
            }
            treatments.push_back(std::move(treatment));
            stored.push_back(std::move(cells));
        }
        scenarioTreatmentCount = static_cast<std::int16_t>(treatments.size());
    }
    const std::string fault = treatmentTableFault(run_.currentSetting, stored);
    if (!fault.empty()) modDisease::stopForScenario(run_, fault);
    readTreatmentChoice();
    panel.choices.clear();
    for (const Treatment& treatment : treatments) panel.choices.push_back(treatment.name);
    showTreatmentPanel();
}

void modTreatments::buildTreatmentList() {
    const frmOptions& options = screens_.options();
    const bool risk = options.chkRisk.checked();
    // Once set, the legend flag stays set, even if a later build finds the risk option off.
    panel.riskLegend = panel.riskLegend || risk;
    auto lines = treatmentListLines(treatments, disease_.diseaseNames, risk,
                                    options.chkTreatmentTable.checked());
    // Without treatments the table keeps what it showed.
    const bool fill = !lines.empty();
    if (fill) panel.lines = std::move(lines);
    readTreatmentChoice();
    showTreatmentPanel(fill);
}

void modTreatments::findBestTreatment() {
    if (patient_.patients.empty()) return;
    // The qualifier is needed: inside the class the bare name finds this member, which takes no
    // arguments.
    patient_.current().bestTreatmentIndex =
        orvex::findBestTreatment(treatments, patient_.currentDisease);
}

void modTreatments::startTreatments(bool tableShown) {
    // The box is deliberately not read here, so the previous patient's choice is dropped and the
    // redraw empties the box.
    panel.choice.clear();
    panel.tableShown = tableShown;
    panel.open = false;
    panel.accepting = true;
    showTreatmentPanel();
}

void modTreatments::openTreatments() {
    readTreatmentChoice();
    panel.open = true;
    showTreatmentPanel();
}

void modTreatments::closeTreatments() {
    readTreatmentChoice();
    panel.accepting = false;
    showTreatmentPanel();
}

void modTreatments::showTreatmentPanel(bool fillTable) {
    const TreatmentPanel window = treatmentPanel(screens_);
    // Refilled only when the names differ. The text is set after that, so panel.choice stands
    // whatever the refill did to the box.
    if (window.cboTreatment.items() != panel.choices) {
        window.cboTreatment.clear();
        for (const std::string& name : panel.choices) window.cboTreatment.addItem(name);
    }
    window.cboTreatment.setText(panel.choice);
    if (fillTable) {
        window.lstTreatments.clear();
        for (const std::string& line : panel.lines) window.lstTreatments.addItem(line);
    }
    // The legend goes after the title the window gives the table.
    const std::string& title = window.lblHelpHeader.caption();
    // Every redraw passes here, so without the search the legend would be added to the title again
    // and again.
    if (panel.riskLegend && title.find(riskLegend) == std::string::npos)
        window.lblHelpHeader.setCaption(title + riskLegend);
    window.lblHelpHeader.setVisible(panel.tableShown);
    window.fraTreatment.setVisible(panel.open);
    for (ui::Control* control : std::initializer_list<ui::Control*>{
             &window.cboTreatment, &window.lstTreatments, &window.cmdPrescribe})
        control->setEnabled(panel.accepting);
}

void modTreatments::readTreatmentChoice() {
    panel.choice = treatmentPanel(screens_).cboTreatment.text();
}

// The line clicked is read from the table as the click leaves it: it is the click's own input.
void modTreatments::lstTreatments_Click() {
    const int line = treatmentPanel(screens_).lstTreatments.listIndex();
    // The header line leaves the choice as it is.
    if (line < 1 || line > static_cast<int>(treatments.size())) return;
    panel.choice = treatments[line - 1].name;
    showTreatmentPanel();
}

// The name prescribed comes from the treatment box, where lstTreatments_Click puts the name of a
// clicked line.
void modTreatments::lstTreatments_DblClick() {
    // A double click on the header names no treatment; it must not prescribe an earlier choice.
    if (treatmentPanel(screens_).lstTreatments.listIndex() >= 1) prescribeTreatment();
}

void modTreatments::prescribeTreatment() {
    const frmOptions& options = screens_.options();
    readTreatmentChoice();
    int chosen = -1;
    // The name must match exactly, and of two treatments with the same name the first is taken.
    for (int i = 0; i < static_cast<int>(treatments.size()) && chosen < 0; ++i)
        if (treatments[i].name == panel.choice) chosen = i;
    if (chosen < 0) {
        run_.host.message("Please choose one of the given treatments");
        treatmentPanel(screens_).cboTreatment.setFocus();
        return;
    }
    lastTreatment = static_cast<std::int16_t>(chosen);
    const Treatment& treatment = treatments[chosen];
    const std::size_t d = static_cast<std::size_t>(patient_.currentDisease);
    // A disease index beyond the loaded chances counts as a chance of 0.
    const std::int16_t help = d < treatment.help.size() ? treatment.help[d] : 0;
    const std::int16_t hurt = d < treatment.hurt.size() ? treatment.hurt[d] : 0;

    // The draw is 0..99, so a help of 30 succeeds on 0 to 29, a help of 0 never and one of 100
    // always. A failed draw leaves healPending as it was.
    if (percentDraw(run_.random) < help) health_.healPending = true;
    // The prescription's own record of its draw: the event, the stored row and the judgment all
    // read this, whatever a health step later does to the pending heal.
    const bool helped = health_.healPending;
    lastHarm = false;
    // The second number is drawn only in the risk mode. Drawing it regardless, or before the help
    // draw, would shift the numbers that later draws get from the same generator.
    if (options.chkRisk.checked() && percentDraw(run_.random) < hurt) {
        lastHarm = true;
        health_.harmPatient();
    }
    // recordTreatment raises the counter afterwards, hence the + 1: after two prescriptions the
    // event is number 3, and so is the stored row.
    const std::string eventId =
        record_.recordEvent("Prescribe", static_cast<std::int16_t>(run_.episode.treatmentCount + 1),
                            treatment.name, helped);
    recordTreatment(eventId, help, hurt, helped);

    if (options.chkOneTreatment.checked()) {
        // The outcome is set before the episode is ended, and both come after the prescription has
        // been recorded.
        patient_.setOutcome(helped ? outcome::correctTreatment : outcome::wrongTreatment);
        ending_.endPatient();
        run_.host.message(
            helped ? "Helpful Treatment Prescribed" : "Uneffective Treatment Prescribed",
            "Results");
    }
}

void modTreatments::recordTreatment(const std::string& eventId, std::int16_t help,
                                    std::int16_t hurt, bool healed) {
    // Raised outside the try, so a row that fails to be written still uses up its number and the
    // next event gets a new one.
    ++run_.episode.treatmentCount;
    try {
        db::TableUse rs(run_.database, "dataTreatments", false, "Recording Treatments");
        rs->addNew();
        rs->setField("EventID", eventId);
        rs->setField("Subject", run_.currentSubject);
        rs->setField("Trial", run_.trialNumber);
        rs->setField("Number", run_.episode.treatmentCount);
        // Equal to the treatment's name, since prescribeTreatment goes on only after an exact
        // match.
        rs->setField("Treatment", panel.choice);
        rs->setField("Help", help);
        if (healed) rs->setField("Heal", 1);
        rs->setField("Hurt", hurt);
        if (lastHarm) rs->setField("Harm", 1);
        rs->update();
    } catch (const db::EngineError&) {
        // The prescription stands: its health effects and its event are not undone.
        run_.host.message("Please check database file", "Problems reading from treatment table");
    }
}

}  // namespace orvex
