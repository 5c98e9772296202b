// Folding a name for comparison: names that are one name in every script fold alike, others do
// not, and bytes that are not UTF-8 are left as they are. The file's casefold() and the
// server's fold every code point and every sequence alike, so a copy between them never meets a
// duplicate nor splits one participant into two.
#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "database/case_fold.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using testing::TestDatabase;

TEST(FoldCase, NamesThatDifferOnlyInLetterCaseFoldAlikeInEveryScript) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Smith", "smith", true},
        {"Émile", "émile", true},
        {"ÄDA", "äda", true},
        {"ΣΟΦΙΑ", "σοφια", true},
        {"ΟΔΥΣΣΕΥΣ", "οδυσσευς", true},  // final sigma
        {"STRASSE", "straße", true},     // full folding: one letter to two
        {"ДМИТРИЙ", "дмитрий", true},
        {"E\u0301mile", "émile", true},  // an accent typed as a
                                         // combining mark
        {"Ada", "Äda", false},
        {"emile", "émile", false},
        {"Jo", "Jo ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::foldCase(c.a) == db::foldCase(c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(db::foldCase("ΣΟΦΙΑ"), "σοφια");
    EXPECT_EQ(db::foldCase("\xff\xfe"), "\xff\xfe");  // not UTF-8: left as it is
    EXPECT_NE(db::foldCase("\xff\xfe"), db::foldCase("\xfe\xff"));
}

// The indexes of files already recorded hold names folded by ICU's whole-text folding between
// NFD and NFC; the rule folded per code point must give the same for every code point, else
// those indexes would no longer find their rows.
TEST(FoldCase, TheRulePerCodePointIsIcuFoldingOfTheWholeText) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    int differing = 0;
    for (UChar32 c = 1; c <= 0x10FFFF && differing < 10; ++c) {
        if (U_IS_SURROGATE(c)) continue;
        icu::UnicodeString text(c);
        std::string utf8;
        text.toUTF8String(utf8);
        std::string whole;
        nfc->normalize(nfd->normalize(text, status).foldCase(U_FOLD_CASE_DEFAULT), status)
            .toUTF8String(whole);
        if (db::foldCase(utf8) != whole) {
            ++differing;
            ADD_FAILURE() << "U+" << std::hex << c;
        }
    }
    ASSERT_TRUE(U_SUCCESS(status));
    // The table the server's function is made of holds the per-code-point step, and only the
    // code points that change.
    const auto& table = db::codePointFolds();
    EXPECT_GT(table.size(), 1000u);
    for (const auto& fold : table) EXPECT_NE(fold.folded, std::u32string(1, fold.codePoint));
}

std::string utf8(const char32_t* text) {
    std::string out;
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text),
                                  static_cast<int32_t>(std::char_traits<char32_t>::length(text)))
        .toUTF8String(out);
    return out;
}

// Both backends: the letters whose folding is not upper-then-lower case, one letter to several,
// combining sequences and their precomposed forms, as the rule folds them.
TEST(FoldCase, EachBackendFoldsTheHardCasesByTheOneRule) {
    TestDatabase t("SELECT 1;");
    struct Case {
        const char32_t* text;
        const char32_t* folded;
    } cases[] = {
        {U"ß", U"ss"},
        {U"ẞ", U"ss"},  // capital sharp s: "ß" when lowered
        {U"STRAẞE", U"strasse"},
        {U"ς", U"σ"},
        {U"ΟΔΥΣΣΕΥΣ", U"οδυσσευσ"},
        {U"ı", U"ı"},  // dotless i folds to itself, not to "i"
        {U"I", U"i"},
        {U"İ", U"i\u0307"},
        {U"i\u0307", U"i\u0307"},
        {U"ǅ", U"ǆ"},  // titlecase digraph
        {U"Ǆ", U"ǆ"},
        {U"ﬁ", U"fi"},
        {U"ŉ", U"ʼn"},
        {U"\uAB70", U"\u13A0"},  // Cherokee folds to its capitals
        {U"\u13F8", U"\u13F0"},
        {U"\u13A0", U"\u13A0"},
        {U"ᾳ", U"αι"},  // ypogegrammeni, precomposed
        {U"ᾼ", U"αι"},
        {U"α\u0345", U"αι"},
        {U"ᾀ", U"ἀι"},
        {U"\u0345", U"ι"},
        {U"é", U"é"},
        {U"e\u0301", U"é"},
        {U"E\u0301", U"é"},
        {U"Å", U"å"},  // the angstrom sign is canonically "Å"
        {U"K", U"k"},  // the kelvin sign is canonically "K"
        {U"한국", U"한국"},
        {U"\u1112\u1161\u11AB", U"한"},  // Hangul as jamo
        {U"ΐ", U"ΐ"},
        {U"ſ", U"s"},
        {U"Ω", U"ω"},
        {U"\U00010400", U"\U00010428"},  // Deseret, beyond 16 bits
        {U"", U""},
    };
    for (const auto& c : cases) {
        const std::string text = utf8(c.text), expected = utf8(c.folded);
        EXPECT_EQ(db::foldCase(text), expected) << text;
        auto rows = t.rows("SELECT casefold(?) AS [f]", {db::Value(text)});
        EXPECT_EQ(rows.at(0).at("f").text(), expected) << text;
    }
    EXPECT_TRUE(t.rows("SELECT casefold(NULL) AS [f]").at(0).at("f").isNull());
    // Bytes that are not UTF-8 match only themselves on the file; the server takes no such text.
    const std::string invalid = "Jo\xff";
    if (t.server) {
        EXPECT_THROW(t.rows("SELECT casefold(?) AS [f]", {db::Value(invalid)}), db::EngineError);
    } else {
        EXPECT_EQ(t.rows("SELECT casefold(?) AS [f]", {db::Value(invalid)}).at(0).at("f").text(),
                  invalid);
    }
}

// The server's function against foldCase for every code point there is.
TEST(FoldCase, TheServerFoldsEveryCodePointAsTheFileDoes) {
    if (!testing::onServer()) GTEST_SKIP() << "runs in the server pass";
    TestDatabase t("SELECT 1;");
    auto connection = t.connect(true);
    auto rows = connection->query(
        "SELECT n, orvex_casefold(chr(n)) FROM generate_series(1, 1114111) AS n "
        "WHERE n < 55296 OR n > 57343 ORDER BY n",
        {});
    std::vector<db::Value> row;
    int seen = 0, differing = 0;
    while (rows->step(row)) {
        ++seen;
        const auto c = static_cast<UChar32>(row[0].integer());
        std::string text;
        icu::UnicodeString(c).toUTF8String(text);
        if (row[1].text() != db::foldCase(text) && ++differing <= 20)
            ADD_FAILURE() << "U+" << std::hex << c << ": the server gives \"" << row[1].text()
                          << "\", the file \"" << db::foldCase(text) << "\"";
    }
    EXPECT_EQ(seen, 0x10FFFF - 0x800);
    EXPECT_EQ(differing, 0);
}

// Participants whose names differ only by letters an upper-then-lower folding takes alike
// ("ı" and "I") are two on either backend, and spellings the rule folds alike ("ẞ", "ß" and
// "SS") one: a copy from the file to the server and back meets no duplicate, and every name
// finds the same participant on each.
TEST(FoldCase, ACopyBetweenFileAndServerKeepsEveryParticipantApartAndWhole) {
    if (!testing::onServer()) GTEST_SKIP() << "runs in the server pass";
    TestDatabase server("SELECT 1;");
    const auto file = server.dir / "copy.db", back = server.dir / "back.db";
    db::SqlCipherBackend::create(file, "pw", db::schemaScript() + "\nSELECT 1;");
    db::SqlCipherBackend::create(back, "pw", db::schemaScript() + "\nSELECT 1;");
    db::SqlCipherBackend from(file, "pw"), to(back, "pw");
    {
        auto c = from.open(false);
        c->execute(
            "INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('Aylın', 'Law'), "
            "('AYLIN', 'Art'), ('Straße', 'Music'), ('ǅemal', 'Biology'), ('ꭰꭱ', 'History')");
        c->execute(
            "INSERT INTO [SubjectSettings] VALUES ('Aylın', 'Clinic', 'a', 'b'), "
            "('AYLIN', 'Clinic', 'c', 'd')");
        c->execute(
            "INSERT INTO [dataTrial] ([Subject], [Trial]) VALUES ('Aylın', 1), ('AYLIN', 1), "
            "('STRAẞE', 1), ('Straße', 2), ('ǆemal', 1), ('ᎠᎡ', 1)");
    }
    const char* tables[] = {"SubjectInfo", "SubjectSettings", "dataTrial"};
    {
        auto source = from.open(true);
        auto target = server.connect(false);
        for (const char* table : tables) db::copyRows(*source, *target, table);
    }
    {
        auto source = server.connect(true);
        auto target = to.open(false);
        for (const char* table : tables) db::copyRows(*source, *target, table);
    }
    struct LookUp {
        const char* name;
        const char* registered;  // empty: no one
        std::size_t trials;
    } lookUps[] = {
        {"aylın", "Aylın", 1},    {"aylin", "AYLIN", 1}, {"STRASSE", "Straße", 2},
        {"strasse", "Straße", 2}, {"ǄEMAL", "ǅemal", 1}, {"ᎠᎡ", "ꭰꭱ", 1},
        {"aylıṅ", "", 0},
    };
    auto registered = [](db::Connection& c, const std::string& name) {
        auto rows = c.query(
            "SELECT [Subject] FROM [SubjectInfo] "
            "WHERE casefold([Subject]) = casefold(?)",
            {db::Value(name)});
        std::vector<db::Value> row;
        std::string out;
        while (rows->step(row)) out += (out.empty() ? "" : "|") + row[0].text();
        return out;
    };
    auto trials = [](db::Connection& c, const std::string& name) {
        auto rows =
            c.query("SELECT count(*) FROM [dataTrial] WHERE casefold([Subject]) = casefold(?)",
                    {db::Value(name)});
        std::vector<db::Value> row;
        rows->step(row);
        return static_cast<std::size_t>(row[0].integer());
    };
    for (db::Backend* backend :
         {static_cast<db::Backend*>(&from), server.backend.get(), static_cast<db::Backend*>(&to)}) {
        auto c = backend->open(true);
        for (const auto& l : lookUps) {
            EXPECT_EQ(registered(*c, l.name), l.registered) << l.name;
            EXPECT_EQ(trials(*c, l.name), l.trials) << l.name;
        }
    }
}

}  // namespace
}  // namespace orvex
