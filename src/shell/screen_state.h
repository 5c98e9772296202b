// What the timeline keeps of a screen when an input leaves it, and how a replay puts it back:
// the options screen's boxes and sliders at Start, the diagnosis screen's hypotheses and meters
// at a commit. Each pair is one rule, so what is kept is exactly what is put back.
#pragma once

#include <string>
#include <vector>

namespace orvex {

class frmOptions;
class frmDiagnosis;

// Every text box, check box and slider of the options screen, by control name.
std::string optionsText(const frmOptions& options);
// Sets every control the text names to its value, as the moderator would; a box whose rule
// moves another box is set again afterwards, so the screen ends as the text says.
void applyOptionsText(frmOptions& options, const std::string& text);

// The rows in use, each with its disease and its meter.
std::string hypothesesText(const frmDiagnosis& screen);
struct Hypotheses {
    std::vector<std::string> names;
    std::vector<int> beliefs;
};
Hypotheses readHypothesesText(const std::string& text);
// Builds the rows afresh with their diseases (unless every disease has its row) and moves the
// meters to their values without a yoke pass moving any of them.
void applyHypotheses(frmDiagnosis& screen, bool everyDisease, const Hypotheses& hypotheses);

}  // namespace orvex
