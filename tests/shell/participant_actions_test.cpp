// The participant's notes, tests and treatments through the patient cycle: the screen each
// episode starts from, the controls its end disables, and what the clock's ticks deliver.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

struct ParticipantActions : ::testing::Test, EpisodeRun {};

TEST_F(ParticipantActions, NotesListAndHighlightDoNotCarryOverToTheNextPatient) {
    std::filesystem::copy(std::filesystem::path(ORVEX_SOURCE_DIR) / "content" / "Patients",
                          t.folder.patientsFolder(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    start();
    ASSERT_GT(main().txtIntro.text().size(), 100u);
    main().txtIntro.setSelection(5, 20);
    main().cmdEvidence.click();
    main().txtReasoning.setText("half typed");
    ASSERT_EQ(main().lstSymptoms.count(), 1);
    main().txtIntro.setSelection(5, 20);
    endWith("Dead");
    for (const ui::Button* button : {&main().cmdEvidence, &main().cmdNoteSymptom, &main().cmdRemove})
        EXPECT_FALSE(button->enabled()) << button->name();

    main().cmdNextPatient.click();
    EXPECT_EQ(main().lstSymptoms.count(), 0);
    EXPECT_EQ(main().txtReasoning.text(), "");
    ASSERT_GT(main().txtIntro.text().size(), 100u);
    EXPECT_EQ(main().txtIntro.selLength(), 0);
    for (const ui::Button* button : {&main().cmdEvidence, &main().cmdNoteSymptom, &main().cmdRemove})
        EXPECT_TRUE(button->enabled()) << button->name();
    main().cmdEvidence.click();
    EXPECT_EQ(prompts().back(), "Please highlight background text you wish to note");
    EXPECT_EQ(main().lstSymptoms.count(), 0);
}

}  // namespace
}  // namespace orvex
