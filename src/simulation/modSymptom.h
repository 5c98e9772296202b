// The participant's symptom notes: taken from the highlighted description or typed as comments,
// numbered in the list, stored in dataGetSymptoms and logged; removal marks the stored row.
#pragma once

#include <string>

#include "recording/modAppRecord.h"
#include "run/run.h"
#include "run/shell_access.h"

namespace orvex {

class modSymptom {
public:
    modSymptom(Run& run, Screens& screens, modAppRecord& record)
        : run_(run), screens_(screens), record_(record) {}

    // The buttons of the notes and the typing rule of the comment box.
    void cmdEvidence_Click();
    void cmdNoteSymptom_Click();
    void txtReasoning_KeyPress(int& code);
    void cmdRemove_Click();

    void addSymptomNote(const std::string& text, bool fromIntro);
    void recordAddSymptom(const std::string& text, bool fromIntro);
    void removeSymptomNote(int index);

private:
    Run& run_;
    Screens& screens_;
    modAppRecord& record_;
};

}  // namespace orvex
