// The sizes the screens are built for, and so the most a scenario may use: four diseases (the
// hypothesis rows and belief meters of the main window and of the diagnosis screen, the state's
// H1..H4) and six symptom rows (the test rows of the Tests tab). The scenario check refuses more;
// the model and the desktop views size their control arrays and loops by these.
#pragma once

namespace orvex {

inline constexpr int maxDiseases = 4;
inline constexpr int maxSymptomRows = 6;

}  // namespace orvex
