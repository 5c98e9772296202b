// Names compared without regard to letter case, for every script: full Unicode case folding
// (ICU), so that "Émile" and "émile", "ÄDA" and "äda", "ΣΟΦΙΑ" and "σοφια" are one name.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace orvex::db {

// The case-folded form of a UTF-8 text. Canonically equivalent spellings (an "é" typed as one
// character or as "e" and a combining accent) fold alike. A text that is not valid UTF-8 is
// returned unchanged, so it matches only itself.
std::string foldCase(std::string_view text);

// Makes foldCase available to the connection's SQL as casefold(text). The schema indexes
// casefold([Subject]), so every connection that writes those tables needs it.
void registerCaseFold(sqlite3* db);

}  // namespace orvex::db
