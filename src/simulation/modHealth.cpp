#include "simulation/modHealth.h"

#include "shell/app.h"
#include "shell/frmOrvex.h"

namespace orvex {

namespace {
// Display settings of the monitor's frame label: bordered and opaque as designed; flat and
// transparent while covered.
constexpr int designBorderStyle = 1;
constexpr int designBackStyle = 1;
}  // namespace

void modHealth::hideMonitor() {
    frmOrvex& main = app_.main();
    main.lblHealthBorder.setCaption("");
    main.lblHealthBorder.setDisplay(0, 0);
}

void modHealth::showMainPanels() {
    frmOrvex& main = app_.main();
    main.fraStatus.setVisible(true);
    main.tabOrvex.setVisible(true);
    main.fraSymptoms.setVisible(true);
    main.lblHealthBorder.setDisplay(designBorderStyle, designBackStyle);
    main.lblHealthBorder.setCaption("Health Monitor");
}

// Not built yet: the health monitor.
void modHealth::buildHealthMonitor() {}

}  // namespace orvex
