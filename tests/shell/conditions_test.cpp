// The conditions of every trial across runs: each trial of each run has its row, an option
// changed between two runs shows in the rows, and each scenario content is stored once under a
// checksum of its own.
#include <gtest/gtest.h>

#include "screens/frmOrvex.h"
#include "support/test_app.h"

namespace orvex {
namespace {

using testing::TestApp;

// One run of the program: a login and `episodes` episodes ended by the clock.
void run(TestApp& t, int episodes) {
    t.app = std::make_unique<App>(t.host, *t.database, t.random, t.folder);
    t.scriptLogin("jo", "Clinic");
    t.app->startup.load();
    for (int e = 0; e < episodes; ++e) {
        if (e) t.app->main().cmdNextPatient.click();
        t.app->model.patient.setOutcome("Time End");
        t.app->cycle.endPatient();
    }
}

TEST(RunConditions, EveryTrialOfEveryRunHasItsConditionsAndEachContentItsChecksum) {
    TestApp t;
    t.execute("UPDATE [tblAppDefault] SET [ShowOptions] = 0");
    run(t, 2);
    const std::string first = t.app->run.conditions.scenarioChecksum;
    // The next run: another Heal Award and another base rate, so another scenario content.
    t.execute("UPDATE [tblAppDefault] SET [HealAward] = 5 WHERE [Setting] = 'Clinic'");
    t.execute("UPDATE [tblBaseRates] SET [D1] = 45, [D2] = 25 WHERE [Setting] = 'Clinic'");
    run(t, 2);
    const std::string second = t.app->run.conditions.scenarioChecksum;
    EXPECT_NE(first, second);
    // Back to the first content, options included: found stored, nothing added.
    t.execute("UPDATE [tblBaseRates] SET [D1] = 40, [D2] = 30 WHERE [Setting] = 'Clinic'");
    t.execute("UPDATE [tblAppDefault] SET [HealAward] = 2 WHERE [Setting] = 'Clinic'");
    const auto contentRows = t.rows("SELECT * FROM [dataScenarioContent]").size();
    run(t, 1);
    EXPECT_EQ(t.app->run.conditions.scenarioChecksum, first);
    EXPECT_EQ(t.rows("SELECT * FROM [dataScenarioContent]").size(), contentRows);

    std::vector<std::string> rows;
    for (auto& row : t.rows("SELECT c.[Trial], c.[HealAward], c.[ScenarioChecksum] FROM "
                            "[dataTrial] d LEFT JOIN [dataConditions] c ON c.[Subject] = "
                            "d.[Subject] AND c.[Trial] = d.[Trial] ORDER BY d.rowid"))
        rows.push_back(row.at("Trial").text() + " " + row.at("HealAward").text() + " " +
                       (row.at("ScenarioChecksum").text() == first ? "first" : "second"));
    EXPECT_EQ(rows, (std::vector<std::string>{"1 2 first", "2 2 first", "3 5 second", "4 5 second",
                                              "5 2 first"}));
    // Each content once: seven table files per checksum (the test's folder has no patient
    // files), each name once under it.
    for (const std::string& checksum : {first, second}) {
        auto files =
            t.rows("SELECT [Name] FROM [dataScenarioContent] WHERE [Checksum] = ? ORDER BY rowid",
                   {checksum});
        ASSERT_EQ(files.size(), 7u);
        EXPECT_EQ(files.front().at("Name").text(), "tblAppDefault.csv");
        EXPECT_EQ(files.back().at("Name").text(), "tblVocabulary.csv");
    }
}

}  // namespace
}  // namespace orvex
