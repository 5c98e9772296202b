// Names compared without regard to letter case, for every script: full Unicode case folding
// (ICU), so that "Émile" and "émile", "ÄDA" and "äda", "ΣΟΦΙΑ" and "σοφια" are one name.
//
// The rule, one for both backends: decompose canonically (NFD), fold each code point by itself
// (ICU's full default folding, which needs no context), compose again (NFC). The file's SQL
// gets it as casefold(); the server's orvex_casefold() is generated from codePointFolds, so the
// two fold every text alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace orvex::db {

// The case-folded form of a UTF-8 text. Canonically equivalent spellings (an "é" typed as one
// character or as "e" and a combining accent) fold alike. A text that is not valid UTF-8 is
// returned unchanged, so it matches only itself.
std::string foldCase(std::string_view text);

// A code point whose folding is not itself, and what it folds to (one to three code points).
struct CodePointFold {
    char32_t codePoint;
    std::u32string folded;
};

// Every such code point of the ICU this program runs on, in code point order: the per-code-point
// step of foldCase as a table.
const std::vector<CodePointFold>& codePointFolds();

// The Unicode version of that table, for the server's function to name.
std::string caseFoldUnicodeVersion();

// Makes foldCase available to the connection's SQL as casefold(text). The schema indexes
// casefold([Subject]), so every connection that writes those tables needs it.
void registerCaseFold(sqlite3* db);

}  // namespace orvex::db
