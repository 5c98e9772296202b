// orvex-lab export --tidy: for the small fixture study the posteriors given the tests seen are
// the values worked by hand; for a simulated study of both scenarios every row of trials.csv
// says what its dataTrial row says, and the package describes the tidy files too.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "analysis_fixture.h"
#include "lab_study.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;
using testing::readCsvFile;

using Cells = std::map<std::string, std::string>;

std::vector<Cells> rowsOf(const fs::path& file) {
    const auto records = readCsvFile(file);
    std::vector<Cells> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        Cells cells;
        for (std::size_t f = 0; f < records[0].fields.size(); ++f)
            cells[records[0].fields[f].text] = records[r].fields.at(f).text;
        rows.push_back(std::move(cells));
    }
    return rows;
}

double number(const Cells& row, const std::string& field) {
    const std::string& text = row.at(field);
    EXPECT_FALSE(text.empty()) << field;
    return text.empty() ? NAN : std::stod(text);
}

TEST(TidyExport, ThePosteriorGivenTheTestsSeenIsTheOneWorkedByHand) {
    LabStudy s;
    testing::recordFixture(s);
    const fs::path out = s.dir / "tidy";
    auto run = s.lab({"export", "--tidy", "--subject", "ann", "--out", out.string()});
    ASSERT_EQ(run.exit, 0) << run.err;

    const auto trials = rowsOf(out / "trials.csv");
    ASSERT_EQ(trials.size(), 2u);
    const Cells& t = trials[0];
    EXPECT_EQ(t.at("Subject"), "ann");
    EXPECT_EQ(t.at("Trial"), "1");
    EXPECT_EQ(t.at("DiseasePosition"), "2");
    EXPECT_EQ(t.at("D2Name"), "Cold");
    // Rows 1 and 2 present and 3 absent were shown by the end; row 5's result never was.
    const double seen[] = {10.8, 6.84, 12.24, 0.24};
    const double whole[] = {0.8208, 0.3249, 0.93636, 0.12852};
    for (int d = 0; d < 4; ++d) {
        const std::string D = "D" + std::to_string(d + 1);
        EXPECT_NEAR(number(t, D + "PosteriorSeen"), seen[d] / 30.12, 1e-12) << D;
        EXPECT_NEAR(number(t, D + "Posterior"), whole[d] / 2.21058, 1e-12) << D;
    }
    const std::map<std::string, std::string> symptoms{
        {"S1Present", "1"},  {"S2Present", "1"}, {"S3Present", "0"},  {"S5Present", "1"},
        {"S1Ordered", "1"},  {"S2Ordered", "1"}, {"S3Ordered", "1"},  {"S5Ordered", "1"},
        {"S1Result", "1"},   {"S2Result", "1"},  {"S3Result", "0"},   {"S5Result", "1"},
        {"S1Seen", "1"},     {"S2Seen", "1"},    {"S3Seen", "1"},     {"S4Ordered", "0"},
        {"S4Result", ""},    {"S5Seen", "0"},    {"S1Name", "Cough"}, {"S6Name", "Itch"},
        {"D2Belief", "0.6"}, {"D1Belief", "0"},  {"Completed", "0"},
    };
    for (const auto& [field, value] : symptoms) EXPECT_EQ(t.at(field), value) << field;
    EXPECT_EQ(trials[1].at("D1PosteriorSeen"), "");  // minutes not known

    const auto commits = rowsOf(out / "commits.csv");
    ASSERT_EQ(commits.size(), 5u);
    const double expected[] = {36 / 63.0, 9 / 63.0, 7.2 / 40.2, 14.4 / 40.2};
    const char* actual[] = {"0", "1", "1", "0"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(number(commits[i], "PosteriorSeen"), expected[i], 1e-12) << i;
        EXPECT_EQ(commits[i].at("Actual"), actual[i]) << i;
    }
    EXPECT_EQ(commits[2].at("SimMinutes"), "90");
    EXPECT_EQ(commits[2].at("LastCommit"), "1");
    EXPECT_EQ(commits[4].at("PosteriorSeen"), "");

    // The events of the chosen trials only.
    const auto events = rowsOf(out / "events.csv");
    EXPECT_EQ(events.size(), 8u);
    for (const Cells& e : events) EXPECT_EQ(e.at("Subject"), "ann");
}

// SimTime "hh:mm" and ActualTime "m:ss" as seconds.
long long secondsOf(const std::string& text, long long firstUnit) {
    const auto colon = text.find(':');
    return std::stoll(text.substr(0, colon)) * firstUnit +
           std::stoll(text.substr(colon + 1)) * (firstUnit / 60);
}

TEST(TidyExport, EveryTrialRowSaysWhatItsDataTrialRowSays) {
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    const std::string file = (s.dir / "study.db").string();
    for (const auto& [setting, strategy] :
         {std::pair{"Clinic", "random"}, {"Emergency", "bayes"}}) {
        auto ran = s.lab({"simulate", "--setting", setting, "--participants", "2", "--episodes",
                          "5", "--strategy", strategy, "--seed", "9", "--db", file});
        ASSERT_EQ(ran.exit, 0) << ran.err;
    }
    const fs::path out = s.dir / "tidy";
    auto run = s.lab({"export", "--tidy", "--out", out.string(), "--db", file});
    ASSERT_EQ(run.exit, 0) << run.err;
    const auto raw = rowsOf(out / "dataTrial.csv");
    const auto conditions = rowsOf(out / "dataConditions.csv");
    const auto trials = rowsOf(out / "trials.csv");
    ASSERT_EQ(raw.size(), 20u);
    ASSERT_EQ(trials.size(), raw.size());
    std::map<std::string, double> lastScore;  // per participant
    for (std::size_t i = 0; i < raw.size(); ++i) {
        SCOPED_TRACE(i);
        const Cells& r = raw[i];
        const Cells& t = trials[i];
        for (const char* same :
             {"Subject", "Trial", "Setting", "PatientID", "Date", "Result", "Tests", "Diagnoses",
              "Treatments", "Disease", "StartUtc", "EndUtc"})
            EXPECT_EQ(t.at(same), r.at(same)) << same;
        EXPECT_EQ(t.at("Completed"), "1");
        EXPECT_EQ(t.at("Saved"), r.at("Saved") == "1" ? "1" : "0");
        EXPECT_DOUBLE_EQ(number(t, "EndHealth"), std::stod(r.at("EndHealth")));
        EXPECT_DOUBLE_EQ(number(t, "ScoreAfter"), std::stod(r.at("Score")));
        EXPECT_DOUBLE_EQ(number(t, "Penalty"), std::stod(r.at("Penalty")));
        EXPECT_DOUBLE_EQ(number(t, "pDisease"), std::stod(r.at("pDisease")));
        EXPECT_EQ(std::stoll(t.at("SimSeconds")), secondsOf(r.at("SimTime"), 3600));
        EXPECT_EQ(std::stoll(t.at("RealSeconds")), secondsOf(r.at("ActualTime"), 60));
        // The symptom rows are the last digits of the pattern.
        const std::string& pattern = r.at("TestResults");
        const std::size_t rows = r.at("Setting") == "Clinic" ? 6 : 5;
        for (std::size_t k = 0; k < rows; ++k)
            EXPECT_EQ(t.at("S" + std::to_string(k + 1) + "Present"),
                      std::string(1, pattern[pattern.size() - rows + k]))
                << k;
        if (rows == 5) {
            EXPECT_EQ(t.at("S6Present"), "");
        }
        // The actual disease's position names it, and its whole-pattern posterior is the
        // pDisease shown, to its two decimals.
        const std::string D = "D" + t.at("DiseasePosition");
        EXPECT_EQ(t.at(D + "Name"), r.at("Disease"));
        EXPECT_NEAR(number(t, D + "Posterior"), std::stod(r.at("pDisease")), 0.005);
        // The conditions, from the trial's own row of them.
        EXPECT_EQ(t.at("ScenarioChecksum"), conditions[i].at("ScenarioChecksum"));
        EXPECT_EQ(t.at("Source"), conditions[i].at("Source"));
        // Each episode starts from the score the last one left.
        const auto last = lastScore.find(r.at("Subject"));
        if (last != lastScore.end()) {
            EXPECT_DOUBLE_EQ(number(t, "ScoreBefore"), last->second);
        }
        lastScore[r.at("Subject")] = std::stod(r.at("Score"));
    }
    // The package describes the tidy files beside the raw ones.
    std::ifstream in(out / "datapackage.json", std::ios::binary);
    const std::string package((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    for (const char* name : {"trials", "commits", "events"})
        EXPECT_NE(package.find("\"path\": \"" + std::string(name) + ".csv\""), std::string::npos)
            << name;
}

}  // namespace
}  // namespace orvex
