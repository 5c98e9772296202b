// The splash screen shown at start-up; it has no behaviour of its own.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace orvex {

class frmSplash : public ui::Form {
public:
    frmSplash() : ui::Form("frmSplash", "Orvex") {}

    ui::Label lblProductName{*this, "lblProductName", "Orvex*"};
    ui::Label lblPlatform{*this, "lblPlatform", "for Linux desktops"};
    ui::Label lblVersion{*this, "lblVersion", "Version 1.0"};
    ui::Label lblCredits{*this, "lblCredits",
                         "A microworld for research on diagnostic decision making"};
    ui::Label lblTrademark{*this, "lblTrademark", "* a simulated clinic; no real patient data"};
};

}  // namespace orvex
