#include "database/case_fold.h"

#include <sqlcipher/sqlite3.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace orvex::db {
namespace {

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// A dry run of the conversion with no output buffer: valid text ends in a buffer overflow status,
// while malformed bytes give another error.
bool isValidUtf8(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) ||
           status == U_STRING_NOT_TERMINATED_WARNING;
}

// The step of the rule between the two normalisations: one code point folded by itself.
void appendFolded(UChar32 c, icu::UnicodeString& out) {
    UChar source[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, c);
    // Full folding gives at most three UTF-16 units for one code point.
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strFoldCase(folded, 8, source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        out.append(c);
    else
        out.append(folded, n);
}

void casefoldFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string folded = foldCase(
        std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since folded is gone once this function
    // returns.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string foldCase(std::string_view text) {
    // Most names are plain ASCII, and every index entry is computed through here. (ASCII is
    // its own NFD and NFC, and folds as A-Z to a-z.)
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    if (!isValidUtf8(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Canonical caseless matching: decompose, fold, compose again for a compact key.
    icu::UnicodeString decomposed = nfd->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString folded;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        appendFolded(c, folded);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString composed = nfc->normalize(folded, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

const std::vector<CodePointFold>& codePointFolds() {
    static const std::vector<CodePointFold> table = [] {
        std::vector<CodePointFold> out;
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            if (U_IS_SURROGATE(c)) continue;
            icu::UnicodeString folded;
            appendFolded(c, folded);
            if (folded == icu::UnicodeString(c)) continue;
            std::u32string points;
            for (int32_t i = 0; i < folded.length(); i += U16_LENGTH(folded.char32At(i)))
                points += static_cast<char32_t>(folded.char32At(i));
            out.push_back({static_cast<char32_t>(c), points});
        }
        return out;
    }();
    return table;
}

std::string caseFoldUnicodeVersion() {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return text;
}

void registerCaseFold(sqlite3* db) {
    // Deterministic, so that an index on casefold([Subject]) can be built and used.
    sqlite3_create_function_v2(db, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               casefoldFunction, nullptr, nullptr, nullptr);
}

}  // namespace orvex::db
