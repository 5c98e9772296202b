// A committed diagnosis as the diagnosis screen's commit leaves it: on the main screen's panel
// (through the module's own commit of the panel), on the screen itself (its rows, saved as the
// state Cancel returns to) and in the patient record, for tests of what reads it (the feedback,
// the trial record).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/convert.h"
#include "diagnosis/beliefs.h"
#include "diagnosis/frmDiagnosis.h"
#include "diagnosis/modDiagnosis.h"

namespace orvex::testing {

// rows: disease text and meter value of each hypothesis in use, in order. Works on any run that
// has the main screen, the patient and the episode (the model alone or the whole app).
template <class Holder>
void commitHypotheses(Holder& holder, const std::vector<std::pair<std::string, int>>& rows) {
    std::vector<std::string> diseases;
    std::vector<int> beliefs;
    std::vector<PanelHypothesis> shown;
    for (const auto& [disease, belief] : rows) {
        diseases.push_back(disease);
        beliefs.push_back(belief);
        shown.push_back({disease, belief, percentAsProbability(belief), true});
    }
    const std::string summary = summarizeDiagnosis(diseases, beliefs).text;
    holder.model.diagnosis.showCommit(shown, summary);
    holder.model.patient.current().diagnosis = summary;
    ++holder.run.episode.diagnosisCount;

    frmDiagnosis& screen = holder.diagnosisScreen();
    screen.hypothesisCount = static_cast<std::int16_t>(rows.size());
    for (std::size_t i = 0; i < rows.size() && i < screen.fraHypothesis.size(); ++i) {
        screen.fraHypothesis[i].setVisible(true);
        screen.cboHypothesis[i].setText(rows[i].first);
        screen.hsbBelief[i].setValue(rows[i].second);
    }
    screen.snapshotHypotheses();
}

}  // namespace orvex::testing
