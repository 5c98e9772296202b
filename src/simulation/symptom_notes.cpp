/*
 * Holds the text rules of the notes: trimming a passage, numbering a list item, taking the number
 * off again and matching a stored row. noteItem and noteOfItem must agree on the ") " between
 * number and text.
 */
#include "simulation/symptom_notes.h"

#include "core/convert.h"

namespace orvex {

std::string highlightedNote(std::string_view passage) {
    constexpr std::string_view around = " \t\r\n";
    const auto begin = passage.find_first_not_of(around);
    if (begin == std::string_view::npos) return {};
    // Needs no check of its own: the search above found a character to keep, so this one finds one
    // too.
    const auto end = passage.find_last_not_of(around);
    return std::string(passage.substr(begin, end - begin + 1));
}

std::string noteItem(int number, std::string_view text) {
    return padded(number, 2) + ") " + std::string(text);
}

std::string noteOfItem(std::string_view item) {
    // The number comes first, so the first ") " ends it even when the note holds one too.
    auto end = item.find(") ");
    // An item without ") " comes back whole.
    return end == std::string_view::npos ? std::string(item) : std::string(item.substr(end + 2));
}

std::string episodeEventPrefix(std::string_view subject, int trial) {
    return std::string(subject) + padded(trial, 2) + "_";
}

bool removalMarks(const StoredNote& row, std::string_view subject, int trial,
                  std::string_view text) {
    return !row.deleted && row.subject == subject && row.trial == trial &&
           std::string_view(row.eventId).starts_with(episodeEventPrefix(subject, trial)) &&
           row.listItem == text;
}

}  // namespace orvex
