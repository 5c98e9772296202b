/*
 * Keeps the participant's notes in step in three places: the vectors notes_ and serials_, the list
 * box, and the rows of dataGetSymptoms. A new note enters the vectors first, then the list, then
 * the log and the table; a removal marks the stored row first and leaves the vectors after that.
 * notes_ and serials_ are parallel, so an index means the same note in both and they must change
 * together. The episode counters are raised before the recording code reads them as event numbers.
 */
#include "simulation/modSymptom.h"

#include "core/convert.h"
#include "database/table_use.h"
#include "screens/main_groups.h"
#include "simulation/symptom_notes.h"

namespace orvex {

namespace {
// Limits count characters and not bytes: "é" takes two bytes in UTF-8 but counts as one.
int characters(const std::string& text) { return static_cast<int>(utf8Length(text)); }
}  // namespace

void modSymptom::cmdEvidence_Click() {
    const SymptomNotes notes = symptomNotes(screens_);
    const std::string text = highlightedNote(notes.txtIntro.selectedText());
    const int length = characters(text);
    if (length == 0) {
        run_.host.message("Please highlight background text you wish to note");
    } else if (length > maxHighlightedNote) {
        run_.host.message("Length: " + std::to_string(length) + "  Max: " +
                              std::to_string(maxHighlightedNote) + "\nPlease add in parts.",
                          "Text highlighted is too long");
    } else {
        // Raised before the call, because recordAddSymptom uses the new value as the number of the
        // event.
        ++run_.episode.introNoteCount;
        addSymptomNote(text, true);
    }
    notes.txtIntro.setFocus();
}

void modSymptom::cmdNoteSymptom_Click() {
    const SymptomNotes notes = symptomNotes(screens_);
    const std::string text = trimmed(notes.txtReasoning.text());
    if (text.empty()) {
        run_.host.message("Please type in comments/reasoning text you wish to note");
    } else {
        ++run_.episode.reasoningNoteCount;
        addSymptomNote(text, false);
        notes.txtReasoning.setText("");
    }
    notes.txtReasoning.setFocus();
}

void modSymptom::txtReasoning_KeyPress(int& code) {
    const SymptomNotes notes = symptomNotes(screens_);
    // The length is taken before the key lands, hence >=: were the limit 100, the hundredth
    // character is typed while the box holds 99 and the next one is dropped. Backspace must pass,
    // or a full box could not be shortened by it.
    if (characters(notes.txtReasoning.text()) >= maxTypedNote) {
        if (code != ui::keyBackspace) code = 0;
    } else if (code == ui::keyEnter) {
        code = 0;
        notes.cmdNoteSymptom.click();
    }
}

void modSymptom::startNotes() {
    // nextSerial_ is left running, so a serial is not used again for a note of a later episode.
    notes_.clear();
    serials_.clear();
    showNotes();
}

void modSymptom::showNotes() {
    ui::ListBox& list = symptomNotes(screens_).lstSymptoms;
    const int count = static_cast<int>(notes_.size());
    while (list.count() > count) list.removeItem(list.count() - 1);
    shownSerials_.resize(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Lines are appended only at the end of the list, so the serial pushed here lands at the
        // same index as its line.
        if (i == list.count()) {
            list.addItem(noteItem(i + 1, notes_[at]));
            shownSerials_.push_back(serials_[at]);
        } else if (shownSerials_[at] != serials_[at]) {
            list.setItem(i, noteItem(i + 1, notes_[at]));
            if (list.selected(i)) list.setSelected(i, false);
            shownSerials_[at] = serials_[at];
        }
    }
}

std::vector<int> modSymptom::selectedNotes() {
    const ui::ListBox& list = symptomNotes(screens_).lstSymptoms;
    std::vector<int> selected;
    // Walking upwards gives ascending line numbers, which cmdRemove_Click needs for its shift of
    // indexes.
    for (int i = 0; i < list.count(); ++i)
        if (list.selected(i)) selected.push_back(i);
    return selected;
}

void modSymptom::addSymptomNote(const std::string& text, bool fromIntro) {
    // The limit is checked before anything changes, so a refused note reaches neither the list nor
    // the table.
    if (static_cast<int>(notes_.size()) >= maxNotes) {
        run_.host.message("Cannot add more than " + std::to_string(maxNotes) +
                          " items.  Please delete some first");
        return;
    }
    notes_.push_back(text);
    serials_.push_back(nextSerial_++);
    showNotes();
    recordAddSymptom(text, fromIntro);
}

void modSymptom::recordAddSymptom(const std::string& text, bool fromIntro) {
    const EpisodeState& episode = run_.episode;
    // The event comes first because its id is stored in the note's row.
    const std::string eventId = record_.recordEvent(
        "AddSymptom", fromIntro ? episode.introNoteCount : episode.reasoningNoteCount, text, false);
    db::TableUse rs(run_.database, "dataGetSymptoms", false, "Recording Add Symptom " + text);
    rs->addNew();
    rs->setField("EventID", eventId);
    rs->setField("Subject", run_.currentSubject);
    rs->setField("Trial", run_.trialNumber);
    rs->setField("ListItem", text);
    if (fromIntro) rs->setField("FromIntro", true);
    rs->update();
}

void modSymptom::cmdRemove_Click() {
    const SymptomNotes notes = symptomNotes(screens_);
    const std::vector<int> selected = selectedNotes();
    try {
        // In the list's order, each note at its place once the ones before it are gone, so the
        // counter and the marked rows follow the list from the top.
        int removed = 0;
        for (int line : selected) {
            const int index = line - removed;
            ++run_.episode.removedNoteCount;
            // Must run before the erasures: it reads the text from notes_ at this index, and if it
            // throws the note is still there.
            removeSymptomNote(index);
            notes_.erase(notes_.begin() + index);
            serials_.erase(serials_.begin() + index);
            ++removed;
        }
    } catch (...) {
        // The notes already removed leave the list too; the one that failed stays.
        showNotes();
        throw;
    }
    showNotes();
    if (!selected.empty()) {
        notes.txtIntro.setFocus();
    } else {
        run_.host.message("Please highlight items in Symptoms list to remove");
        notes.cmdRemove.setFocus();
    }
}

void modSymptom::removeSymptomNote(int index) {
    const std::string text = notes_.at(static_cast<std::size_t>(index));
    {
        db::TableUse rs(run_.database,
                        "SELECT * FROM [dataGetSymptoms] WHERE [Subject] = ? AND [Trial] = ? AND "
                        "[ListItem] = ? ORDER BY rowid",
                        false, "Removing symptom from tables",
                        {run_.currentSubject, run_.trialNumber, text});
        // Notes with the same text have a row apiece, so the loop ends at the first row that
        // removalMarks accepts; without the break, one removal could mark several.
        for (; !rs->eof(); rs->moveNext()) {
            StoredNote row{rs->field("EventID").text(), rs->field("ListItem").text(),
                           rs->field("Deleted").boolean(), rs->field("Subject").text(),
                           static_cast<int>(rs->field("Trial").integer())};
            if (!removalMarks(row, run_.currentSubject, run_.trialNumber, text)) continue;
            rs->edit();
            rs->setField("Deleted", true);
            rs->update();
            break;
        }
    }
    record_.recordEvent("RemoveSymptom", run_.episode.removedNoteCount, text, false);
}

}  // namespace orvex
