// The README's lab set-up, run as written on a fresh server: the block of commands under "A lab
// on a PostgreSQL server", with only the server's host standing for the test server's socket.
// The stations' folders get the patient files an installed program's first start gives them
// (the build tree's programs have no installation to take them from).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/pg_server.h"
#include "support/test_database.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

std::string readmeLabBlock() {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const auto section = all.find("### A lab on a PostgreSQL server");
    if (section == std::string::npos) return {};
    const auto start = all.find("```sh\n", section);
    if (start == std::string::npos) return {};
    const auto end = all.find("\n```", start + 6);
    return all.substr(start + 6, end - start - 6);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

TEST(Readme, TheLabSetUpRunsAsWrittenOnAFreshServer) {
    if (testing::onServer()) GTEST_SKIP() << "starts a server of its own; runs in the file pass";
    if (testing::serverProgramFolder().empty()) GTEST_SKIP() << "no PostgreSQL server installed";
    std::string block = readmeLabBlock();
    ASSERT_FALSE(block.empty()) << "no command block in the README's lab section";

    char name[] = "/tmp/orvex-pg-readme-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    testing::PgServer server(name, true, false, "postgres");
    replaceAll(block, "db.lab.example", name);

    const fs::path work = fs::path(name) / "work";
    fs::create_directories(work);
    for (const char* station : {"station1", "station2"}) {
        fs::create_directories(work / station / "Patients");
        fs::copy(fs::path(ORVEX_SOURCE_DIR) / "content" / "Patients", work / station / "Patients",
                 fs::copy_options::recursive);
    }
    std::ofstream(work / "steps.sh") << "set -e\n" << block << "\n";
    const std::string path = std::string(ORVEX_APP_DIR) + ":" +
                             testing::serverProgramFolder().string() + ":" +
                             (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    const std::string command = "cd '" + work.string() + "' && env -u ORVEX_HOME -u PGHOST " +
                                "PATH='" + path + "' QT_QPA_PLATFORM=offscreen sh steps.sh > " +
                                "steps.log 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream log(work / "steps.log");
    std::stringstream output;
    output << log.rdbuf();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output.str();

    // Two stations checked without an error, the trial run exported, both backups made.
    EXPECT_NE(output.str().find("0 errors"), std::string::npos) << output.str();
    std::ifstream trials(work / "lab-export" / "dataTrial.csv");
    std::string line;
    int rows = 0;
    while (std::getline(trials, line)) ++rows;
    EXPECT_EQ(rows, 1 + 2) << output.str();
    EXPECT_GT(fs::file_size(work / "orvex.dump"), 0u);
    EXPECT_TRUE(fs::exists(work / "lab-backup" / "data" / "OrvexData.db"));
}

}  // namespace
}  // namespace orvex
