// Symptom notes: taking them from the description or the comment box, the list's limits and
// numbering, and which stored row a removal marks.
#include <gtest/gtest.h>

#include "simulation/symptom_notes.h"
#include "support/model_run.h"

namespace orvex {
namespace {

using testing::Row;
using testing::TestModel;

// Takes notes into the symptom list and removes them again, comparing the list on the form with
// the rows left in the database. The first two tests call the numbering and matching functions
// directly; the others work the form's controls through a shared fixture. A note taken with the
// buttons adds a numbered line, a row in dataGetSymptoms and an AddSymptom event. A removal takes
// the line away and renumbers the rest, but keeps the stored row and only sets its Deleted mark,
// so the list and the table drift apart on purpose.
TEST(NoteItem, NumbersWithTwoDigitsAndStripsOnlyTheNumber) {
    EXPECT_EQ(noteItem(1, "Fever"), "01) Fever");
    EXPECT_EQ(noteItem(100, "x"), "100) x");
    EXPECT_EQ(noteOfItem("07) Fever"), "Fever");
    EXPECT_EQ(noteOfItem("100) x"), "x");
    // Stripping ends at the first bracket and blank, so later brackets and the trailing blank
    // belong to the note.
    EXPECT_EQ(noteOfItem("03) see a) and b) "), "see a) and b) ");
    // The prefix is the subject, the trial in at least two digits and an underscore. Trial 3 gives
    // "03", while 123 keeps all three digits.
    EXPECT_EQ(episodeEventPrefix("jo", 3), "jo03_");
    EXPECT_EQ(episodeEventPrefix("jo", 123), "jo123_");
}

// A row is marked only if it is not marked yet, its key begins with the episode's prefix, its
// recorded subject and trial agree and its text is equal. The texts that must not match are ones a
// pattern search would accept: as a LIKE pattern, "a_b" also finds "axb".
TEST(RemovalMarks, MatchesTheEpisodeAndTheTextCharacterForCharacter) {
    struct Case {
        StoredNote row;
        const char* text;
        bool marks;
    } cases[] = {
        {{"jo03_004", "Fever", false, "jo", 3}, "Fever", true},
        {{"jo03_004", "Fever", true, "jo", 3}, "Fever", false},    // already marked
        {{"jo13_004", "Fever", false, "jo", 13}, "Fever", false},  // another episode
        {{"jo03_004", "fever", false, "jo", 3}, "Fever", false},
        {{"jo03_004", "it's", false, "jo", 3}, "it's", true},
        {{"jo03_004", "axb", false, "jo", 3}, "a_b", false},
        {{"jo03_004", "a long b", false, "jo", 3}, "a%b", false},
        {{"jo03_004", "a--b", false, "jo", 3}, "a*b", false},
        {{"jo03_004", "xb", false, "jo", 3}, "[x]b", false},
        {{"jo03_004", "[x]b", false, "jo", 3}, "[x]b", true},
        {{"jo03_004", "100%", false, "jo", 3}, "100%", true},
        // The key of "jo03_x" in trial 1 begins with jo's prefix of trial 3.
        {{"jo03_x01_004", "Fever", false, "jo03_x", 1}, "Fever", false},
        // A row recorded without its episode is no note of this one, whatever its key.
        {{"jo03_004", "Fever", false, "", 0}, "Fever", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(removalMarks(c.row, "jo", 3, c.text), c.marks)
            << c.row.eventId << " " << c.row.listItem << " / " << c.text;
    // Wildcards in the prefix match only themselves too.
    EXPECT_FALSE(removalMarks({"jox03_001", "a", false, "j_", 3}, "j_", 3, "a"));
    // Differs from the check above only in the key. "jox03_001" would fit the prefix "j_03_" if
    // the underscore stood for any character; this key holds the underscore itself.
    EXPECT_TRUE(removalMarks({"j_03_001", "a", false, "j_", 3}, "j_", 3, "a"));
}

// Puts the model into trial 3 of subject jo by hand, with no login or episode start, so the keys
// recorded here begin with "jo03_".
class Notes : public ::testing::Test {
protected:
    void SetUp() override {
        harness.run.currentSubject = "jo";
        harness.run.trialNumber = 3;
        harness.run.episode.diagnosisStateId = "jo03_00";
        // The box must hold exactly the text of description, because highlight() works out its
        // offsets there and applies them here.
        main.txtIntro.setText(description);
    }

    // Selects the first occurrence of the passage. "dry cough" starts at offset 14 and has length
    // 9. A passage that is not found fails the test, but the ASSERT returns from this helper only.
    void highlight(const std::string& passage) {
        auto at = description.find(passage);
        ASSERT_NE(at, std::string::npos) << passage;
        main.txtIntro.setSelection(static_cast<int>(at), static_cast<int>(passage.size()));
    }
    // Sends each character through the key handler and appends it only if the handler does not
    // answer 0. A carriage return therefore acts as Enter, and refused characters never reach the
    // box.
    void type(const std::string& text) {
        for (char c : text)
            if (main.txtReasoning.keyPress(c) != 0)
                main.txtReasoning.setText(main.txtReasoning.text() + c);
    }
    // Fills the box directly, as a paste would, so the key handler's length limit does not apply.
    void note(const std::string& text) {
        main.txtReasoning.setText(text);
        main.cmdNoteSymptom.click();
    }
    // Adds to the selection; lines already selected stay so.
    void select(std::initializer_list<int> indexes) {
        for (int i : indexes) main.lstSymptoms.setSelected(i, true);
    }
    // In rowid order the newest row comes last, which is why the tests read back().
    std::vector<Row> notes() { return t.rows("SELECT * FROM [dataGetSymptoms] ORDER BY rowid"); }
    std::vector<Row> events(const char* action) {
        return t.rows("SELECT * FROM [dataEvents] WHERE [Action] = ? ORDER BY rowid", {action});
    }

    // Members are initialised in this order, and each reference below is taken from one above it,
    // so t has to stay first.
    TestModel t;
    testing::ModelRun& harness = *t.harness;
    frmOrvex& main = harness.main();
    modSymptom& symptom = harness.model.symptom;
    // The three blanks, the run of 100 x and the y allow selections just at the limit, one over
    // it, and over it only by blanks: 103 characters that trim to 100.
    std::string description = "She has had a dry cough for three days,   " + std::string(100, 'x') +
                              "y and a mild fever.\r\nNo rash.";
};

TEST_F(Notes, HighlightedPassageOfOneToOneHundredCharactersIsNoted) {
    struct Case {
        std::string passage;
        std::string noted;
        std::string title, prompt;
    } cases[] = {
        {std::string(100, 'x'), std::string(100, 'x'), "", ""},
        {"   " + std::string(100, 'x'), std::string(100, 'x'), "", ""},  // blanks do not count
        {std::string(100, 'x') + "y", "", "Text highlighted is too long",
         "Length: 101  Max: 100\nPlease add in parts."},
        {"   ", "", "Orvex", "Please highlight background text you wish to note"},
        {"dry cough", "dry cough", "", ""},
        // A passage that runs into a line break is noted without it; one inside stays.
        {"mild fever.\r\n", "mild fever.", "", ""},
        {"\r\nNo rash.", "No rash.", "", ""},
        {"fever.\r\nNo", "fever.\r\nNo", "", ""},
        {".\r\n", ".", "", ""},
    };
    // Runs on across the cases, because the list is not emptied between them. It is also the
    // number the next accepted note must get.
    int noted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passage);
        t.host.shown.clear();
        // Moves the focus away first, so that finding it in the description box afterwards shows
        // the click put it there, after a refusal as well as after a note.
        main.cmdRemove.setFocus();
        highlight(c.passage);
        main.cmdEvidence.click();
        // An empty noted text stands for a refusal: one message, and the list and table counts
        // below unchanged.
        if (c.noted.empty()) {
            ASSERT_EQ(t.host.shown.size(), 1u);
            EXPECT_EQ(t.host.shown[0].title, c.title);
            EXPECT_EQ(t.host.shown[0].prompt, c.prompt);
            EXPECT_EQ(t.host.shown[0].buttons, ui::Buttons::Ok);
        } else {
            EXPECT_TRUE(t.host.shown.empty());
            ++noted;
            EXPECT_EQ(main.lstSymptoms.items().back(), noteItem(noted, c.noted));
            EXPECT_EQ(notes().back()["ListItem"].text(), c.noted);
            EXPECT_EQ(notes().back()["FromIntro"].integer(), 1);
            // These refusals use up no action number: after the two refused cases "dry cough" is
            // still number 3. A refusal by a full list does use one.
            EXPECT_EQ(events("AddSymptom").back()["ActionNum"].integer(), noted);
        }
        EXPECT_EQ(main.lstSymptoms.count(), noted);
        EXPECT_EQ(static_cast<int>(notes().size()), noted);
        EXPECT_TRUE(main.txtIntro.hasFocus());
    }
    // Seven of the nine cases are noted; the passage that is too long and the blank one are not
    // counted.
    EXPECT_EQ(harness.run.episode.introNoteCount, 7);
    EXPECT_EQ(harness.run.episode.reasoningNoteCount, 0);
}

TEST_F(Notes, TypedCommentIsNotedByTheButtonOrEnterAndTheBoxEmptied) {
    // The blanks at both ends are dropped, and the carriage return takes the note without the
    // button.
    type("  sounds wheezy \r");
    EXPECT_EQ(main.lstSymptoms.items(), std::vector<std::string>{"01) sounds wheezy"});
    EXPECT_EQ(main.txtReasoning.text(), "");
    EXPECT_TRUE(main.txtReasoning.hasFocus());
    auto rows = notes();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["FromIntro"].integer(), 0);
    EXPECT_EQ(rows[0]["Deleted"].integer(), 0);

    main.cmdNoteSymptom.click();  // nothing typed
    EXPECT_EQ(t.host.prompts(),
              std::vector<std::string>{"Please type in comments/reasoning text you wish to note"});
    EXPECT_EQ(main.lstSymptoms.count(), 1);
    EXPECT_EQ(harness.run.episode.reasoningNoteCount, 1);
}

TEST_F(Notes, TypingStopsAtFiftyCharactersAndEnterWithIt) {
    const std::string fortyNine(49, 'a');
    type(fortyNine);
    // Enter answers 0 both when it takes a note and when it is refused, so the list count tells
    // the two apart.
    EXPECT_EQ(main.txtReasoning.keyPress(ui::keyEnter), 0);  // at 49 Enter takes the note
    EXPECT_EQ(main.lstSymptoms.count(), 1);

    // The box was emptied by the first note. The b's fill it to 50, then the c and the Enter are
    // both turned away.
    type(std::string(50, 'b') + "c\r");
    EXPECT_EQ(main.txtReasoning.text(), std::string(50, 'b'));  // the 51st and Enter refused
    EXPECT_EQ(main.lstSymptoms.count(), 1);
    // Backspace still passes at the limit, or a full box could not be corrected by key. The call
    // only returns the key, so the text keeps its 50 characters.
    EXPECT_EQ(main.txtReasoning.keyPress(ui::keyBackspace), ui::keyBackspace);
    main.cmdNoteSymptom.click();  // the button still notes it
    EXPECT_EQ(main.lstSymptoms.items().back(), "02) " + std::string(50, 'b'));

    // A pasted comment is not cut, in the list or in the stored row.
    const std::string pasted(300, 'p');
    note(pasted);
    EXPECT_EQ(notes().back()["ListItem"].text(), pasted);
    EXPECT_EQ(events("AddSymptom").back()["Input"].text(), pasted);
}

TEST_F(Notes, FullListRefusesTheNoteButTheButtonsCounterSkips) {
    // A full list taken without the buttons, and without its records, so that every row and
    // counter below is the refusal's or the later note's.
    for (int i = 1; i <= 100; ++i) symptom.addSymptomNote("n" + std::to_string(i), false);
    t.execute("DELETE FROM [dataGetSymptoms]");
    t.execute("DELETE FROM [dataEvents]");
    note("one too many");
    EXPECT_EQ(t.host.prompts(), std::vector<std::string>{
                                    "Cannot add more than 100 items.  Please delete some first"});
    EXPECT_EQ(main.lstSymptoms.count(), 100);
    EXPECT_TRUE(notes().empty());
    EXPECT_TRUE(t.rows("SELECT * FROM [dataEvents]").empty());

    select({0});
    // The stored row of "n1" was deleted above, so there is none to mark, yet the line still goes.
    // That leaves 99 lines, and the next note becomes number 100.
    main.cmdRemove.click();
    note("now it fits");
    EXPECT_EQ(main.lstSymptoms.items().back(), "100) now it fits");
    EXPECT_EQ(events("AddSymptom").back()["ActionNum"].integer(), 2);  // 1 was used by the refusal
}

TEST_F(Notes, RemovingNotesTwoAndThreeOfFiveRenumbersAndMarksTheirRows) {
    for (const char* text : {"a", "b", "c", "d", "e"}) note(text);
    // Indexes count from 0, so these are the lines numbered 02 and 03.
    select({1, 2});
    main.cmdRemove.click();
    EXPECT_EQ(main.lstSymptoms.items(), (std::vector<std::string>{"01) a", "02) d", "03) e"}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(main.lstSymptoms.selected(i));
    EXPECT_TRUE(main.txtIntro.hasFocus());
    std::vector<std::int64_t> deleted;
    for (auto& row : notes()) deleted.push_back(row["Deleted"].integer());
    EXPECT_EQ(deleted, (std::vector<std::int64_t>{0, 1, 1, 0, 0}));
    auto removed = events("RemoveSymptom");
    ASSERT_EQ(removed.size(), 2u);
    // ActionNum counts each kind of action separately, so the first removal is 1 although five
    // notes were added before it.
    EXPECT_EQ(removed[0]["ActionNum"].integer(), 1);
    EXPECT_EQ(removed[0]["Input"].text(), "b");
    EXPECT_EQ(removed[1]["ActionNum"].integer(), 2);
    EXPECT_EQ(removed[1]["Input"].text(), "c");
    // The key's number runs over all events of the episode: five additions take 001 to 005, the
    // two removals 006 and 007.
    EXPECT_EQ(removed[1]["EventID"].text(), "jo03_007");
    EXPECT_FALSE(removed[1]["Output"].boolean());

    main.cmdRemove.click();  // nothing selected
    EXPECT_EQ(t.host.prompts(),
              std::vector<std::string>{"Please highlight items in Symptoms list to remove"});
    EXPECT_TRUE(main.cmdRemove.hasFocus());
    EXPECT_EQ(events("RemoveSymptom").size(), 2u);
}

// The selection is the participant's: a new note leaves it standing, and a line that comes to
// show the note after a removed one does not inherit the removed line's selection, even when
// both notes read the same.
TEST_F(Notes, SelectionStandsAcrossANoteAndLeavesWithTheRemovedLines) {
    harness.model.timeline.beginSession();
    for (const char* text : {"a", "b", "b", "c"}) note(text);
    // Selects the first "b" and "c". After the removal the second "b" moves up to index 1, where a
    // selection kept by position or by text would wrongly cling to it.
    select({1, 3});
    note("d");
    EXPECT_EQ(main.lstSymptoms.items(),
              (std::vector<std::string>{"01) a", "02) b", "03) b", "04) c", "05) d"}));
    std::vector<bool> selected;
    for (int i = 0; i < main.lstSymptoms.count(); ++i)
        selected.push_back(main.lstSymptoms.selected(i));
    EXPECT_EQ(selected, (std::vector<bool>{false, true, false, true, false}));

    main.cmdRemove.click();
    EXPECT_EQ(symptom.notes(), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(main.lstSymptoms.items(), (std::vector<std::string>{"01) a", "02) b", "03) d"}));
    EXPECT_TRUE(symptom.selectedNotes().empty());
    std::vector<std::int64_t> deleted;
    for (auto& row : notes()) deleted.push_back(row["Deleted"].integer());
    EXPECT_EQ(deleted, (std::vector<std::int64_t>{0, 1, 0, 1, 0}));
    // The timeline gets one row for the whole removal, listing the indexes from 0, while
    // dataEvents gets one row per removed note.
    auto removals = t.rows("SELECT [Input] FROM [dataTimeline] WHERE [Action] = 'Remove'");
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0]["Input"].text(), "1,3");
}

TEST_F(Notes, SameTextNotedTwiceIsMarkedOneRowPerRemoval) {
    note("cough");
    note("cough");
    // Each removal marks the earliest row with that text that is still unmarked: first {1, 0},
    // then {1, 1}. Marking every equal row would give {1, 1} at once.
    std::vector<std::int64_t> expected[] = {{1, 0}, {1, 1}};
    for (const auto& marks : expected) {
        select({0});
        main.cmdRemove.click();
        std::vector<std::int64_t> deleted;
        for (auto& row : notes()) deleted.push_back(row["Deleted"].integer());
        EXPECT_EQ(deleted, marks);
    }
    EXPECT_EQ(main.lstSymptoms.count(), 0);
}

// The rows a looser match would find are taken first, so that marking them would show.
TEST_F(Notes, QuotesAndWildcardsInANoteMatchOnlyThemselves) {
    // Each pair is the note and its decoy. The first decoy has its quote doubled, as SQL escaping
    // writes it, so a text escaped once too often would match it.
    const std::pair<const char*, const char*> notesAndDecoys[] = {{"it's \"bad\"", "it''s \"bad\""},
                                                                  {"a_b", "axb"},
                                                                  {"a%b", "a long b"},
                                                                  {"a*b", "a--b"},
                                                                  {"[x]b", "xb"}};
    for (auto [text, decoy] : notesAndDecoys) {
        note(decoy);
        note(text);
    }
    // Decoys went in first and sit at even indexes, so stepping down from 9 by two selects the
    // five real notes at 9, 7, 5, 3 and 1.
    for (int i = main.lstSymptoms.count() - 1; i >= 0; i -= 2)
        main.lstSymptoms.setSelected(i, true);
    main.cmdRemove.click();
    for (auto& row : notes()) {
        // Four decoys hold none of the special characters. The one with the doubled quote does, so
        // it is named separately.
        bool isDecoy = row["ListItem"].text().find_first_of("_%*['") == std::string::npos ||
                       row["ListItem"].text() == "it''s \"bad\"";
        EXPECT_EQ(row["Deleted"].integer(), isDecoy ? 0 : 1) << row["ListItem"].text();
    }
}

TEST_F(Notes, RemovalLeavesRowsOfOtherEpisodesAlone) {
    // Near misses of "jo03_": another trial ending in 3, the digits swapped, and a key that
    // contains the prefix but does not begin with it. They are stored before the episode's own
    // note, so a looser search would reach them first.
    t.execute(
        "INSERT INTO [dataGetSymptoms] ([EventID], [ListItem]) VALUES "
        "('jo13_001', 'Fever'), ('jo30_001', 'Fever'), ('ajo03_001', 'Fever')");
    note("Fever");
    select({0});
    main.cmdRemove.click();
    std::vector<std::pair<std::string, std::int64_t>> marks;
    for (auto& row : notes()) marks.emplace_back(row["EventID"].text(), row["Deleted"].integer());
    EXPECT_EQ(marks, (std::vector<std::pair<std::string, std::int64_t>>{
                         {"jo13_001", 0}, {"jo30_001", 0}, {"ajo03_001", 0}, {"jo03_001", 1}}));
    EXPECT_FALSE(t.database->isOpen());
}

}  // namespace
}  // namespace orvex
