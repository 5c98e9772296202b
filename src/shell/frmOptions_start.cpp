#include "shell/frmOptions.h"

#include "shell/app.h"

namespace orvex {

// Not built yet: the episode loop applies the options here.
void frmOptions::cmdStart_Click() { hide(); }

}  // namespace orvex
