// Folding a name for comparison: names that are one name in every script fold alike, others do
// not, and bytes that are not UTF-8 are left as they are.
#include <gtest/gtest.h>

#include "database/case_fold.h"

namespace orvex {
namespace {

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

}  // namespace
}  // namespace orvex
