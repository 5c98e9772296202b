// The look-ups of a participant by name: letter case ignored in every script (the folding itself
// is tested in tests/database), and every look-up the program makes served by an index, so that
// a large study stays as quick as an empty one.
#include <gtest/gtest.h>

#include <set>

#include "scenario/modDisease.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "support/test_app.h"

namespace orvex {
namespace {

using testing::TestApp;

// A whole start-up, login to the first episode, on the database of `t`, with a run of its own.
struct StartUp {
    StartUp(TestApp& t, const std::string& name) : StartUp(t, *t.database, name) {}
    StartUp(TestApp& t, db::Database& database, const std::string& name)
        : app(t.host, database, t.random, t.folder) {
        t.host.onModal("frmLogin", [this, name](ui::Form&) {
            app.login().txtName.setText(name);
            app.login().cboType.setText("Clinic");
            app.login().cmdOk.click();
        });
        t.host.onModal("frmNewSubject", [this](ui::Form&) {
            app.newSubject().txtAge.setText("30");
            app.newSubject().boxMajor.setText("Psychology");
            app.newSubject().btnBegin.click();
        });
        app.startup.load();
    }
    App app;
};

// The participant returns under the same name typed in another letter case: the same
// participant in all three look-ups (name check, term orders, last trial and score).
TEST(ReturningParticipant, SameNameInAnotherLetterCaseIsOneParticipantInEveryLookUp) {
    const std::pair<const char*, const char*> names[] = {
        {"Émile", "émile"}, {"ÄDA", "äda"}, {"ΣΟΦΙΑ", "σοφια"}};
    for (const auto& [first, second] : names) {
        TestApp t;
        std::vector<std::string> diseases, symptoms;
        {
            StartUp run(t, first);
            EXPECT_TRUE(run.app.login().isNewSubject) << first;
            diseases = run.app.model.disease.diseaseNames;
            symptoms = run.app.model.disease.symptomNames;
            EXPECT_EQ(run.app.run.trialNumber, 1) << first;
        }
        t.execute("UPDATE [dataTrial] SET [Score] = 1234");
        StartUp again(t, second);
        EXPECT_FALSE(again.app.login().isNewSubject) << second;
        EXPECT_EQ(t.rows("SELECT * FROM [SubjectInfo]").size(), 1u) << second;
        EXPECT_EQ(t.rows("SELECT * FROM [SubjectSettings]").size(), 1u) << second;
        EXPECT_EQ(again.app.model.disease.diseaseNames, diseases) << second;
        ASSERT_LE(again.app.model.disease.symptomNames.size(), symptoms.size());
        EXPECT_TRUE(std::equal(again.app.model.disease.symptomNames.begin(),
                               again.app.model.disease.symptomNames.end(), symptoms.begin()))
            << second;
        EXPECT_EQ(again.app.run.trialNumber, 2) << second;  // continued, not 1 again
        EXPECT_EQ(again.app.run.currentScore, 1234) << second;
    }
}

// Every query the program sends, as it sends it.
class RecordingBackend : public db::Backend {
public:
    explicit RecordingBackend(db::Backend& inner) : inner_(inner) {}
    std::unique_ptr<db::Connection> open(bool readOnly) override {
        return std::make_unique<Recording>(inner_.open(readOnly), queries);
    }
    std::set<std::string> queries;

private:
    class Recording : public db::Connection {
    public:
        Recording(std::unique_ptr<db::Connection> inner, std::set<std::string>& queries)
            : inner_(std::move(inner)), queries_(queries) {}
        std::unique_ptr<db::Statement> query(const std::string& sql,
                                             const std::vector<db::Value>& params) override {
            queries_.insert(sql);
            return inner_->query(sql, params);
        }
        void execute(const std::string& sql, const std::vector<db::Value>& params) override {
            inner_->execute(sql, params);
        }
        std::int64_t lastInsertId() override { return inner_->lastInsertId(); }

    private:
        std::unique_ptr<db::Connection> inner_;
        std::set<std::string>& queries_;
    };
    db::Backend& inner_;
};

TEST(LookUps, EveryLookUpTheProgramMakesUsesAnIndex) {
    TestApp t;
    RecordingBackend recording(*t.backend);
    db::Database database(recording, t.host);
    { StartUp first(t, database, "Émile"); }  // a new participant, then a returning one
    {
        StartUp again(t, database, "émile");
        again.app.model.patient.setOutcome("Time End");
        again.app.cycle.endPatient();
    }
    std::size_t lookUps = 0;
    std::set<std::string> caseFolded;
    auto connection = t.backend->open(true);
    for (const auto& sql : recording.queries) {
        if (sql.find(" WHERE ") == std::string::npos) continue;  // whole-table reads
        ++lookUps;
        if (sql.find("casefold([Subject]) = casefold(?)") != std::string::npos)
            caseFolded.insert(sql);
        auto plan = connection->query("EXPLAIN QUERY PLAN " + sql, {});
        std::vector<db::Value> row;
        bool searched = false;
        while (plan->step(row)) {
            std::string detail = row.back().text();
            EXPECT_EQ(detail.find("SCAN"), std::string::npos) << sql << "\n  " << detail;
            EXPECT_EQ(detail.find("TEMP B-TREE"), std::string::npos) << sql << "\n  " << detail;
            searched = searched || detail.find("USING") != std::string::npos;
        }
        EXPECT_TRUE(searched) << sql;
    }
    EXPECT_GE(lookUps, 7u);  // options, subject, vocabulary, symptom table, term orders, trials
    // The name check, the term orders, the last trial, the last session.
    EXPECT_EQ(caseFolded.size(), 4u);
}

}  // namespace
}  // namespace orvex
