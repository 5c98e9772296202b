#include "screens/frmOrvex.h"

namespace orvex {

frmOrvex::frmOrvex(ui::Host& host) : ui::Form("frmOrvex", "Orvex"), host_(host) {
    // Design-time state of the health monitor (twips).
    lblHealthScreen.setGeometry(8280, 600, 6735, 2895);
    const char* scale[] = {"100", "75", "50", "25", "0"};
    for (int i = 0; i < 5; ++i) lblHealthScale[i].setCaption(scale[i]);
    const int left = lblHealthScreen.left(), top = lblHealthScreen.top();
    const int bottom = top + lblHealthScreen.height();
    for (int i = 0; i < 7; ++i) {
        int y = top + 360 * i + 360;
        linHealthScale[i].setPoints(left - 60, y, left, y);
        int length = (i == 3) ? 360 : (i == 1 || i == 5) ? 240 : 120;
        linTimeScale[i].setPoints(left, bottom, left, bottom - length);
    }
    lblHealthBorder.setDisplay(1, 1);

    // Hypothesis panel: rows disabled, rows 1..3 hidden until a diagnosis shows them.
    for (int i = 0; i < maxDiseases; ++i) {
        fraHypothesis[i].setEnabled(false);
        fraHypothesis[i].setVisible(i == 0);
    }
    // Between-episode elements stay hidden until an episode ends.
    fraScore.setVisible(false);
    fraFeedback.setVisible(false);
    cmdNextPatient.setVisible(false);
    // The main panels appear after login.
    fraStatus.setVisible(false);
    tabOrvex.setVisible(false);
    fraSymptoms.setVisible(false);
}

void frmOrvex::unload() { host_.endProgram(); }

}  // namespace orvex
