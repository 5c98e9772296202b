/*
 * Keeps the hypothesis rows of the diagnosis screen consistent with one another while they are
 * edited. setUp must run first: it fills the first list, sizes the saved fields and, when every
 * disease is judged, opens all the rows at once. Later edits arrive through the handlers attached
 * in the constructor. Adding a row locks the one above it, so rows come and go at the bottom, with
 * hypothesisCount telling how many are in use. snapshotHypotheses copies the rows to the saved
 * fields and restoreHypotheses rebuilds the screen from them.
 */
#include "diagnosis/frmDiagnosis.h"

#include <algorithm>

#include "core/convert.h"
#include "diagnosis/beliefs.h"
#include "screens/frmOptions.h"

namespace orvex {

namespace {
// A button's caption is also its state: cmdAdd_Click compares it with addCaption to choose between
// adding and removing, so this text must equal the one the buttons are created with.
const std::string addCaption = "Add Hypothesis";
const std::string removeCaption = "Remove Hypothesis";
}  // namespace

frmDiagnosis::frmDiagnosis(const frmOptions& options)
    : ui::Form("frmDiagnosis", "Diagnosis"), options_(options) {
    for (int i = 0; i < maxDiseases; ++i) {
        fraHypothesis[i].setVisible(i == 0);
        for (ui::Control* meter :
             std::initializer_list<ui::Control*>{&lblBeliefMeter[i], &hsbBelief[i], &lblBelief[i]})
            meter->setVisible(false);
        hsbBelief[i].setSteps(1, 5);
        // The row is captured by value, since the loop variable is gone when a control fires; the
        // captured pointer requires the form to stay at its address.
        cboHypothesis[i].onChange = [this, i] { hypothesisChanged(i); };
        cboHypothesis[i].onClick = [this, i] { hypothesisChanged(i); };
        cboHypothesis[i].onScroll = [this, i] { hypothesisChanged(i); };
        hsbBelief[i].onChange = [this, i] { beliefMeterChanged(i); };
    }
    // Button i stands between rows i and i + 1, hence one button fewer than rows.
    for (int i = 0; i < 3; ++i) {
        cmdAdd[i].setVisible(i == 0);
        cmdAdd[i].onClick = [this, i] { cmdAdd_Click(i); };
    }
    // beliefMeterChanged enables all three bottom buttons; Cancel is also out of sight until a
    // commit makes it visible.
    cmdCancel.setEnabled(false);
    cmdCancel.setVisible(false);
    cmdTests.setEnabled(false);
    cmdDiagnose.setEnabled(false);
}

bool frmDiagnosis::yoked() const { return options_.chkYoke.checked(); }
bool frmDiagnosis::allDiseases() const { return options_.chkDiagnoseAll.checked(); }

void frmDiagnosis::setUp(const std::vector<std::string>& diseases,
                         const std::vector<int>& baseRates) {
    // addRow gives up when validation fails, and with every disease judged from 0 the belief total
    // is still 0 here, so validation has to pass until the rows exist.
    settingUp = true;
    // The screen has a row per disease the limit allows; a vocabulary is kept within it.
    diseases_.assign(diseases.begin(),
                     diseases.begin() + std::min<std::size_t>(diseases.size(), maxDiseases));
    const int dv = diseaseCount();
    for (const std::string& name : diseases_) cboHypothesis[0].addItem(name);
    hypothesisCount = 1;
    savedHypothesis.assign(dv, std::string());
    savedBelief.assign(dv, 0);
    savedMaximum.assign(dv, 100);
    if (allDiseases() && dv > 0) {
        // Each row takes its disease before the next is opened, because a new list leaves out the
        // names above it. Diseases A, B, C give the lists A B C, then B C, then C, and taking the
        // first entry each time names them in order. The 1 that addRow puts in the next meter is
        // replaced on the following pass.
        for (int i = 0; i < dv; ++i) {
            hsbBelief[i].setRange(0, 100);
            const bool fromBaseRates =
                options_.chkInitToBaseRates.checked() && i < static_cast<int>(baseRates.size());
            hsbBelief[i].setValue(fromBaseRates ? baseRates[i] : 0);
            if (!cboHypothesis[i].items().empty()) cboHypothesis[i].selectItem(0);
            if (i < dv - 1) {
                addRow(i);
                cmdAdd[i].setVisible(false);
            }
        }
        // addRow locked the rows above as it went; the last row has no successor to do that.
        cboHypothesis[dv - 1].setEnabled(false);
        snapshotHypotheses();
    } else {
        snapshotHypotheses();
        const int first = yoked() ? 100 : 1;
        // The snapshot holds the meter's value from before this point, so the starting belief goes
        // into the saved state as well as the meter. With no diseases savedBelief is empty and
        // must not be indexed.
        if (dv > 0) savedBelief[0] = static_cast<std::int16_t>(first);
        hsbBelief[0].setValue(first);
    }
    if (!options_.chkTreatments.checked()) cmdDiagnose.setCaption("Finish Diagnosis");
    settingUp = false;
}

// A row can hold text that is no entry, such as the "Unknown" it starts with, so a choice counts
// by exact match.
bool frmDiagnosis::isListed(int row) const {
    const auto& items = cboHypothesis[row].items();
    return std::find(items.begin(), items.end(), cboHypothesis[row].text()) != items.end();
}

void frmDiagnosis::showMeter(int row, bool shown) {
    lblBelief[row].setVisible(shown);
    lblBeliefMeter[row].setVisible(shown);
    hsbBelief[row].setVisible(shown);
}

void frmDiagnosis::hypothesisChanged(int row) { showMeter(row, isListed(row)); }

void frmDiagnosis::cmdAdd_Click(int boundary) {
    if (cmdAdd[boundary].caption() == addCaption)
        addRow(boundary);
    else
        removeRow(boundary);
}

// Out of 100, a meter can take what is left when each other row keeps 1: 99 with two rows, 97 with
// four. The number of rows to set is passed separately because removeRow also resets the row it
// has just hidden.
void frmDiagnosis::setYokedMaxima(int rows) {
    for (int j = 0; j < rows; ++j) hsbBelief[j].setMax(101 - hypothesisCount);
}

std::vector<std::string> frmDiagnosis::offeredIn(int row) const {
    std::vector<std::string> offered;
    for (const std::string& name : diseases_) {
        bool above = false;
        for (int j = 0; j < row; ++j) above = above || cboHypothesis[j].text() == name;
        if (!above) offered.push_back(name);
    }
    return offered;
}

// Expects i to be the last row in use and a further disease to exist, since it writes to row i +
// 1.
void frmDiagnosis::addRow(int i) {
    if (!validateHypotheses(i)) return;
    const int dv = diseaseCount();
    cmdAdd[i].setCaption(removeCaption);
    ui::ComboBox& next = cboHypothesis[i + 1];
    next.clear();
    for (const std::string& name : offeredIn(i + 1)) next.addItem(name);
    // A row added again starts as a fresh one, its meter hidden until a disease is chosen.
    next.setText("Unknown");
    cboHypothesis[i].setEnabled(false);
    // hypothesisCount does not include the new row yet, so a change of its meter fails the row < n
    // test in beliefMeterChanged and starts no yoke pass.
    hsbBelief[i + 1].setValue(1);
    fraHypothesis[i + 1].setVisible(true);
    // Button i now removes the new row; the one above is switched off so that no row can be taken
    // from the middle.
    if (i > 0) cmdAdd[i - 1].setEnabled(false);
    if (i + 1 < dv - 1) cmdAdd[i + 1].setVisible(true);
    ++hypothesisCount;
    if (yoked()) {
        // The maxima are set before the pass, which reads each meter's bounds, and the pass treats
        // row i as the one that moved.
        setYokedMaxima(hypothesisCount);
        beliefMeterChanged(i);
    }
    if (!allDiseases()) next.setFocus();
}

void frmDiagnosis::removeRow(int i) {
    const int dv = diseaseCount();
    cmdAdd[i].setCaption(addCaption);
    if (i >= 1) cmdAdd[i - 1].setEnabled(true);
    fraHypothesis[i + 1].setVisible(false);
    showMeter(i + 1, false);
    if (i + 1 < dv - 1) cmdAdd[i + 1].setVisible(false);
    --hypothesisCount;
    // The count is already lowered, so the + 1 takes in the hidden row: going from three rows to
    // two gives rows 0 to 2 a maximum of 99.
    if (yoked()) setYokedMaxima(hypothesisCount + 1);
    cboHypothesis[i].setEnabled(true);
    if (!allDiseases()) cboHypothesis[i].setFocus();
}

void frmDiagnosis::beliefMeterChanged(int row) {
    const int n = hypothesisCount;
    // A pass needs at least two rows and a changed row that is in use; a lone meter moves freely.
    if (!yoking_ && yoked() && n >= 2 && n <= maxDiseases && row < n) {
        std::vector<Meter> meters;
        for (int j = 0; j < n; ++j)
            meters.push_back({hsbBelief[j].value(), hsbBelief[j].min(), hsbBelief[j].max()});
        yokeBeliefs(meters, row);
        yoking_ = true;
        // The flag keeps a handler that runs during these writes from starting another pass over
        // half-written meters; it still refreshes its own row's probability.
        for (int j = 0; j < n; ++j) hsbBelief[j].setValue(meters[j].value);
        yoking_ = false;
    }
    lblBelief[row].setCaption(percentAsProbability(hsbBelief[row].value()));
    cmdCancel.setEnabled(true);
    cmdTests.setEnabled(true);
    cmdDiagnose.setEnabled(true);
}

void frmDiagnosis::normalizeBeliefs() {
    std::vector<Meter> meters;
    for (int i = 0; i < hypothesisCount; ++i)
        meters.push_back({hsbBelief[i].value(), hsbBelief[i].min(), hsbBelief[i].max()});
    const std::vector<int> values = normalizedBeliefs(meters);
    for (int i = 0; i < hypothesisCount; ++i) hsbBelief[i].setValue(values[i]);
}

bool frmDiagnosis::validateHypotheses(int lastRow) {
    if (settingUp) return true;
    // The names are fixed when every disease is judged, so the only thing to reject is a set of
    // meters all at 0.
    if (allDiseases()) {
        int total = 0;
        for (int i = 0; i < diseaseCount(); ++i) total += hsbBelief[i].value();
        if (total == 0) {
            lblError.setCaption("Error: No judgment given");
            return false;
        }
        lblError.setCaption("");
        return true;
    }
    for (int i = 0; i <= lastRow; ++i) {
        if (!isListed(i)) {
            cboHypothesis[i].setFocus();
            lblError.setCaption("Error: Invalid disease, please choose from selection");
            return false;
        }
        // j stops short of lastRow, yet no pair is missed: the last row is compared with the
        // others when i reaches it.
        for (int j = 0; j < lastRow; ++j) {
            if (j != i && cboHypothesis[j].text() == cboHypothesis[i].text()) {
                cboHypothesis[j].setFocus();
                lblError.setCaption("Error: Duplicate hypotheses, please choose from selection");
                return false;
            }
        }
    }
    lblError.setCaption("");
    return true;
}

void frmDiagnosis::snapshotHypotheses() {
    savedCount = hypothesisCount;
    for (int i = 0; i < diseaseCount(); ++i) {
        if (fraHypothesis[i].visible()) {
            savedHypothesis[i] = cboHypothesis[i].text();
            savedBelief[i] = static_cast<std::int16_t>(hsbBelief[i].value());
            savedMaximum[i] = hsbBelief[i].max();
        } else {
            // The old name and maximum may remain, because a restore reads only the first
            // savedCount rows.
            savedBelief[i] = 0;
        }
    }
}

void frmDiagnosis::restoreHypotheses() {
    const int dv = diseaseCount();
    hypothesisCount = savedCount;
    // Rows are restored from the top down, as the list of each depends on the names already back
    // in the rows above.
    for (int i = 0; i < hypothesisCount; ++i) {
        if (!allDiseases()) {
            if (i > 0) {
                cmdAdd[i - 1].setCaption(removeCaption);
                cmdAdd[i - 1].setEnabled(false);
                cmdAdd[i - 1].setVisible(true);
            }
            fraHypothesis[i].setVisible(true);
            cboHypothesis[i].setEnabled(i == hypothesisCount - 1);
            // A row's list was made when the row was added, from the rows above as they stood
            // then; after changes since the commit it may leave out the disease the row gets back
            // (which would then not count as chosen) or offer one named above. Such a list is
            // made again from the restored rows above, so the diagnosis can be committed as it
            // was.
            if (i > 0) {
                ui::ComboBox& list = cboHypothesis[i];
                const std::vector<std::string> offered = offeredIn(i);
                if (list.items() != offered) {
                    list.clear();
                    for (const std::string& name : offered) list.addItem(name);
                }
            }
            cboHypothesis[i].setText(savedHypothesis[i]);
        }
        // The saved state is itself within the yoke's bounds, so the meters return to it
        // exactly, with the maxima they had: a pass on the way would move rows already restored,
        // and the yoke's maximum for all rows would cut a meter that was allowed more (the last
        // row when every disease is judged).
        yoking_ = true;
        // The maximum goes first. If one row was saved at 100 and a second was then added under
        // the yoke, the maximum has dropped to 99 and must be raised before the 100 returns.
        hsbBelief[i].setMax(savedMaximum[i]);
        hsbBelief[i].setValue(savedBelief[i]);
        yoking_ = false;
        hypothesisChanged(i);
    }
    for (int i = hypothesisCount; i < dv; ++i) {
        if (i > 0) {
            cmdAdd[i - 1].setVisible(false);
            cmdAdd[i - 1].setCaption(addCaption);
            cmdAdd[i - 1].setEnabled(true);
        }
        fraHypothesis[i].setVisible(false);
        cboHypothesis[i].setEnabled(true);
        showMeter(i, false);
    }
    // With two saved rows out of four diseases, button 0 removes row 1, button 1 offers to add row
    // 2, and button 2 stays hidden. The loops above left button 0 disabled, so the last line turns
    // it on again.
    if (hypothesisCount <= dv - 1) {
        cmdAdd[hypothesisCount - 1].setEnabled(true);
        cmdAdd[hypothesisCount - 1].setVisible(true);
    }
    if (hypothesisCount > 1) cmdAdd[hypothesisCount - 2].setEnabled(true);
}

}  // namespace orvex
