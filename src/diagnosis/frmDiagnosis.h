// The diagnosis screen: up to four hypothesis rows, each a disease and a belief meter, with the
// rules between its own controls (adding and removing rows, yoking, normalizing, validating, the
// saved state that Cancel returns to). Committing and Cancel reach the rest of the run and are
// the diagnosis module's, wired to the bottom buttons when the screen is created.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run/limits.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace orvex {

class frmOptions;

class frmDiagnosis : public ui::Form {
public:
    // The options are read from their boxes whenever a rule needs one.
    explicit frmDiagnosis(const frmOptions& options);

    // Once per patient, when the screen is created: the disease names in the subject's order and
    // the base rate of each.
    void setUp(const std::vector<std::string>& diseases, const std::vector<int>& baseRates);

    std::int16_t hypothesisCount = 1;  // rows in use
    bool settingUp = false;            // validation passes while the screen is being set up
    std::int16_t savedCount = 1;       // the state Cancel returns to
    std::vector<std::string> savedHypothesis;
    std::vector<std::int16_t> savedBelief;
    std::vector<int> savedMaximum;  // each meter's maximum, so a saved value comes back whole

    void hypothesisChanged(int row);
    void cmdAdd_Click(int boundary);
    void beliefMeterChanged(int row);
    void normalizeBeliefs();
    bool validateHypotheses(int lastRow);
    void snapshotHypotheses();
    void restoreHypotheses();

    int diseaseCount() const { return static_cast<int>(diseases_.size()); }
    // A row's disease is one of the entries of its own list.
    bool isListed(int row) const;

    template <class C, std::size_t N>
    using Array = std::array<C, N>;

    Array<ui::Frame, maxDiseases> fraHypothesis =
        ui::controlArray<ui::Frame, maxDiseases>(*this, "fraHypothesis", std::string("Hypothesis"));
    Array<ui::Label, maxDiseases> lblSelect =
        ui::controlArray<ui::Label, maxDiseases>(*this, "lblSelect", std::string("Select"));
    Array<ui::ComboBox, maxDiseases> cboHypothesis =
        ui::controlArray<ui::ComboBox, maxDiseases>(*this, "cboHypothesis", std::string("Unknown"));
    Array<ui::Label, maxDiseases> lblBeliefMeter = ui::controlArray<ui::Label, maxDiseases>(
        *this, "lblBeliefMeter", std::string("Belief Meter"));
    Array<ui::ScrollBar, maxDiseases> hsbBelief = {
        ui::ScrollBar(*this, "hsbBelief(0)", 1, 100, 100),
        ui::ScrollBar(*this, "hsbBelief(1)", 1, 100, 50),
        ui::ScrollBar(*this, "hsbBelief(2)", 1, 100, 33),
        ui::ScrollBar(*this, "hsbBelief(3)", 1, 100, 25)};
    Array<ui::Label, maxDiseases> lblBelief = {
        ui::Label(*this, "lblBelief(0)", "1.00"), ui::Label(*this, "lblBelief(1)", "0.50"),
        ui::Label(*this, "lblBelief(2)", "0.33"), ui::Label(*this, "lblBelief(3)", "0.25")};
    Array<ui::Button, 3> cmdAdd =
        ui::controlArray<ui::Button, 3>(*this, "cmdAdd", std::string("Add Hypothesis"));
    ui::Label lblError{*this, "lblError"};
    ui::Button cmdCancel{*this, "cmdCancel", "Cancel, discard changes"};
    ui::Button cmdTests{*this, "cmdTests", "Return to Tests"};
    ui::Button cmdDiagnose{*this, "cmdDiagnose", "Go to Treatment"};

private:
    bool yoked() const;
    bool allDiseases() const;
    void showMeter(int row, bool shown);
    // The diseases a row offers: all of them but those named by the rows above it.
    std::vector<std::string> offeredIn(int row) const;
    void addRow(int boundary);
    void removeRow(int boundary);
    void setYokedMaxima(int rows);

    const frmOptions& options_;
    std::vector<std::string> diseases_;
    // A yoke pass is under way: the meters it changes start no pass of their own.
    bool yoking_ = false;
};

}  // namespace orvex
