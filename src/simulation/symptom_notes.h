// The participant's notes list and its stored rows, as plain texts: how a list item is numbered,
// what of it is the note, and which stored row a removal marks.
#pragma once

#include <string>
#include <string_view>

namespace orvex {

// At most this many notes stand in the list at a time.
inline constexpr int maxNotes = 100;
// A passage highlighted in the description is noted only up to this many characters.
inline constexpr int maxHighlightedNote = 100;
// Typing into the comment box stops at this many characters (pasting does not).
inline constexpr int maxTypedNote = 50;

// The note a highlighted passage of the description makes: without the blanks and the line
// breaks it begins or ends with.
std::string highlightedNote(std::string_view passage);

// List item number n (from 1) of a note: "07) Fever".
std::string noteItem(int number, std::string_view text);

// The note of a list item, without its number, the ")" and the space.
std::string noteOfItem(std::string_view item);

// The start of every EventID of the episode: subject, trial "00", "_".
std::string episodeEventPrefix(std::string_view subject, int trial);

// A stored dataGetSymptoms row as a removal sees it.
struct StoredNote {
    std::string eventId;
    std::string listItem;
    bool deleted = false;
    std::string subject;
    int trial = 0;
};

// Whether removing `text` in trial `trial` of `subject` marks this row: not yet marked, taken in
// that episode (its Subject and Trial, and its key beginning with the episode's prefix), the
// same text. Compared character for character, so quotes and the characters a query language
// takes as wildcards match only themselves, and a key alone never decides: "jo" in trial 1 and
// "jo01_x" share the prefix "jo01_".
bool removalMarks(const StoredNote& row, std::string_view subject, int trial,
                  std::string_view text);

}  // namespace orvex
