// A committed diagnosis as the diagnosis screen's commit leaves it on the main screen, on the
// screen itself (its rows, saved as the state Cancel returns to) and in the patient record, for
// tests of what reads it (the feedback, the trial record).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/convert.h"
#include "diagnosis/beliefs.h"
#include "diagnosis/frmDiagnosis.h"
#include "screens/frmOrvex.h"

namespace orvex::testing {

// rows: disease text and meter value of each hypothesis in use, in order. Works on any run that
// has the main screen, the patient and the episode (the model alone or the whole app).
template <class Holder>
void commitHypotheses(Holder& holder, const std::vector<std::pair<std::string, int>>& rows) {
    frmOrvex& main = holder.main();
    std::vector<std::string> diseases;
    std::vector<int> beliefs;
    for (std::size_t i = 0; i < main.fraHypothesis.size(); ++i) {
        const bool inUse = i < rows.size();
        main.fraHypothesis[i].setVisible(inUse);
        if (!inUse) continue;
        const auto& [disease, belief] = rows[i];
        diseases.push_back(disease);
        beliefs.push_back(belief);
        main.lblHypothesis[i].setCaption(disease);
        main.hsbBelief[i].setValue(belief);
        main.lblBelief[i].setCaption(percentAsProbability(belief));
    }
    const std::string summary = summarizeDiagnosis(diseases, beliefs).text;
    main.lblCurrentHypothesis.setCaption(summary);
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
