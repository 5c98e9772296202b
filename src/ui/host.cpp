#include "ui/host.h"

namespace orvex::ui {

namespace {
// The program has one user-interface thread, so one count serves every host.
int freezeDepth = 0;
}  // namespace

bool eventsFrozen() { return freezeDepth > 0; }

Host::Freeze::Freeze(Host& host) : host_(host) { ++freezeDepth; }

Host::Freeze::~Freeze() {
    if (freezeDepth == 1) host_.endingFreeze();
    --freezeDepth;
}

}  // namespace orvex::ui
