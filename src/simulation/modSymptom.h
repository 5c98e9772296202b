// The participant's symptom notes: taken from the highlighted description or typed as comments,
// numbered in the list, stored in dataGetSymptoms and logged; removal marks the stored row.
#pragma once

#include <string>
#include <vector>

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

    // An episode starts with no notes and an empty list.
    void startNotes();

    // The notes of the episode, in the list's order; line i of the list is note i, numbered i + 1.
    const std::vector<std::string>& notes() const { return notes_; }

    // The one place the participant's selection in the list is read back: the lines selected, in
    // the list's order. "Remove Selected" removes these, and its timeline entry records them.
    std::vector<int> selectedNotes();

    void addSymptomNote(const std::string& text, bool fromIntro);
    void recordAddSymptom(const std::string& text, bool fromIntro);
    // Marks the stored row of note `index` and logs its removal; the note stays in the state.
    void removeSymptomNote(int index);

private:
    // The one place the notes reach the list. A line keeps the participant's selection while it
    // shows the same note, so noting another leaves the selection as it was; a line that comes
    // to show another note (the notes after a removed one) is shown unselected.
    void showNotes();

    Run& run_;
    Screens& screens_;
    modAppRecord& record_;
    std::vector<std::string> notes_;
    // Each note's serial, which tells two notes of the same text apart.
    std::vector<int> serials_;
    std::vector<int> shownSerials_;  // the serial of the note each line of the list shows
    int nextSerial_ = 0;
};

}  // namespace orvex
