// orvex-lab report on a simulated study of both demo scenarios: the PDF's text, read back with
// pdftotext, holds what summary prints, every figure's axis names and the Brier score of the
// last commits and the count of commits that named the actual disease; the figures come out as
// images; the filters narrow the study.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstdio>
#include <regex>

#include "lab_study.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

// Runs of blanks and line breaks as one blank, so a line is found whatever the layout's
// spacing and wherever a wrapped cell continues.
std::string collapsed(const std::string& text) {
    return std::regex_replace(text, std::regex("[ \\t\\r\\n\\f]+"), " ");
}

std::string pdfText(const fs::path& pdf) {
    return commandOutput("pdftotext -layout '" + pdf.string() + "' -");
}

struct SimulatedStudy : LabStudy {
    fs::path file = dir / "study.db";
    SimulatedStudy() {
        execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
        for (const char* setting : {"Clinic", "Emergency"}) {
            auto run = lab({"simulate", "--setting", setting, "--participants", "2", "--episodes",
                            "6", "--strategy", "bayes", "--seed", "3", "--db", file.string()});
            EXPECT_EQ(run.exit, 0) << run.err;
        }
        auto run = lab({"simulate", "--setting", "Clinic", "--participants", "1", "--episodes", "5",
                        "--seed", "4", "--db", file.string()});
        EXPECT_EQ(run.exit, 0) << run.err;
    }
    // The Brier score of the last commits of a scenario, straight from the stored rows.
    double brier(const std::string& setting) {
        db::SqlCipherBackend backend(file, password);
        auto connection = backend.open(true);
        auto statement = connection->query(
            "SELECT avg((h.[Belief] / 100.0 - (h.[Guess] = t.[Disease])) * "
            "(h.[Belief] / 100.0 - (h.[Guess] = t.[Disease]))) FROM [dataHypotheses] h "
            "JOIN [dataTrial] t ON t.[Subject] = h.[Subject] AND t.[Trial] = h.[Trial] "
            "WHERE t.[Setting] = ? AND h.[Number] = (SELECT max(l.[Number]) FROM "
            "[dataHypotheses] l WHERE l.[Subject] = h.[Subject] AND l.[Trial] = h.[Trial])",
            {setting});
        std::vector<db::Value> row;
        EXPECT_TRUE(statement->step(row));
        return row.at(0).number();
    }
    // The hypotheses of every commit that named the patient's actual disease.
    std::int64_t namingActual(const std::string& setting) {
        db::SqlCipherBackend backend(file, password);
        auto connection = backend.open(true);
        auto statement = connection->query(
            "SELECT count(*) FROM [dataHypotheses] h JOIN [dataTrial] t ON t.[Subject] = "
            "h.[Subject] AND t.[Trial] = h.[Trial] WHERE t.[Setting] = ? AND h.[Guess] = "
            "t.[Disease]",
            {setting});
        std::vector<db::Value> row;
        EXPECT_TRUE(statement->step(row));
        return row.at(0).integer();
    }
};

TEST(LabReport, ThePdfHoldsTheSummaryTheAxesAndTheBrierScoreOfEachScenario) {
    SimulatedStudy s;
    auto summary = s.lab({"summary", "--db", s.file.string()});
    ASSERT_EQ(summary.exit, 0) << summary.err;
    const fs::path pdf = s.dir / "report.pdf", png = s.dir / "figures";
    auto run =
        s.lab({"report", "--db", s.file.string(), "--out", pdf.string(), "--png", png.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("Wrote the report of 29 trials"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(pdf.string() + ".part"));
    // Participants' records: the owner's alone, as every file the tool writes.
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(pdf).permissions(), ownerOnly);
    EXPECT_EQ(fs::status(png).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(png / "01-Clinic-score.png").permissions(), ownerOnly);

    const std::string text = collapsed(pdfText(pdf));
    std::istringstream lines(summary.out);
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows)
        EXPECT_NE(text.find(collapsed(line)), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(rows, 1 + 2 + 2 + 1);
    for (const char* words :
         {"Scenario Clinic: 3 participants, 17 trials", "Scenario Emergency: 2 participants",
          "Posterior of the actual disease given the tests seen (probability)",
          "Stated belief in the actual disease (probability)", "Stated belief (probability)",
          "Share that was the actual disease", "Episode (trial number)", "Score (points)",
          "Tests ordered (count)", "Simulated time (minutes)", "Real time (seconds)"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    for (const char* setting : {"Clinic", "Emergency"}) {
        const auto naming = s.namingActual(setting);
        EXPECT_GT(naming, 0) << setting;
        EXPECT_NE(text.find(" " + std::to_string(naming) + " commits"), std::string::npos)
            << setting;
        char brier[32];
        std::snprintf(brier, sizeof brier, "Brier score %.3f", s.brier(setting));
        EXPECT_NE(text.find(brier), std::string::npos) << setting << ": " << brier;
    }

    // Six figures a scenario, each an image of its own.
    std::vector<fs::path> images;
    for (const auto& entry : fs::directory_iterator(png)) images.push_back(entry.path());
    EXPECT_EQ(images.size(), 12u);
    EXPECT_TRUE(fs::exists(png / "01-Clinic-calibration.png"));
    EXPECT_TRUE(fs::exists(png / "02-Emergency-real-time.png"));
    for (const auto& image : images) {
        QImage loaded(QString::fromStdString(image.string()));
        EXPECT_FALSE(loaded.isNull()) << image;
        EXPECT_GT(loaded.width(), 500) << image;
    }
}

// Without --db the report reads the study where the folder's orvex.conf keeps it: its file, or
// on the server pass the lab's server.
TEST(LabReport, ReadsTheStudyTheFoldersConfigNames) {
    LabStudy s;
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Disease], [Score], [Result], "
        "[Tests], [SimTime], [ActualTime]) VALUES "
        "('jo', 'Clinic', 1, 'Flu', 1020, 'Saved', 2, '01:30', '0:45'), "
        "('jo', 'Clinic', 2, 'Flu', 1010, 'Dead', 1, '00:40', '0:20'), "
        "('ann', 'Emergency', 1, 'Cold', 990, NULL, NULL, NULL, NULL)");
    auto summary = s.lab({"summary"});
    ASSERT_EQ(summary.exit, 0) << summary.err;
    const fs::path pdf = s.dir / "study.pdf";
    auto run = s.lab({"report", "--out", pdf.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("report of 3 trials"), std::string::npos) << run.out;
    const std::string text = collapsed(pdfText(pdf));
    std::istringstream lines(summary.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(text.find(collapsed(line)), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find("jo Clinic 2 1020 -> 1010 Saved 1, Dead 1"), std::string::npos) << text;
    EXPECT_NE(text.find("ann Emergency 1 990 -> 990 unfinished 1"), std::string::npos) << text;
}

TEST(LabReport, FiltersNarrowTheStudyAndMistakesAreRefused) {
    SimulatedStudy s;
    const fs::path pdf = s.dir / "emergency.pdf";
    auto run =
        s.lab({"report", "--db", s.file.string(), "--out", pdf.string(), "--setting", "Emergency"});
    ASSERT_EQ(run.exit, 0) << run.err;
    std::string text = collapsed(pdfText(pdf));
    EXPECT_NE(text.find("Scenario Emergency"), std::string::npos);
    EXPECT_EQ(text.find("Scenario Clinic"), std::string::npos);
    EXPECT_NE(text.find("Scenarios: Emergency"), std::string::npos);

    // A participant named in another letter case is the same participant.
    run = s.lab(
        {"report", "--db", s.file.string(), "--out", pdf.string(), "--subject", "SIM-RANDOM-4-1"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("report of 5 trials"), std::string::npos) << run.out;
    text = collapsed(pdfText(pdf));
    EXPECT_NE(text.find("Scenario Clinic: 1 participant, 5 trials"), std::string::npos) << text;
    EXPECT_EQ(text.find("sim-bayes"), std::string::npos);

    EXPECT_EQ(s.lab({"report", "--db", s.file.string()}).exit, 2);
    // A folder that cannot be written leaves nothing behind, not even a part of the file.
    run =
        s.lab({"report", "--db", s.file.string(), "--out", (s.dir / "missing" / "r.pdf").string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("Cannot write"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(s.dir / "missing"));
}

}  // namespace
}  // namespace orvex
