// orvex-lab backup: a recorded study, on either backend, becomes a new application folder that
// opens as any folder does (its own password, owner-only orvex.conf, the patient files) and
// whose copy back reads the same in every table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "database/postgres_backend.h"
#include "lab/copy.h"
#include "lab_study.h"
#include "support/pg_server.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;

std::map<std::string, lab::TableCopy> described(db::Backend& backend) {
    std::map<std::string, lab::TableCopy> out;
    for (const auto& table : lab::studyTables()) out[table] = lab::describeTable(backend, table);
    return out;
}

TEST(Backup, ANewFolderThatOpensAsAnyAndCopiesBackTheSame) {
    LabStudy s;
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score], [EndHealth]) VALUES "
        "('Émile', 'Clinic', 1, 1000, 87.30000000000001), ('jo', 'Clinic', 1, -5, NULL)");
    s.execute("INSERT INTO [dataScenarioContent] VALUES ('abc', 'Patients/x.png', ?)",
              {db::Value(db::Bytes{std::string("\x89PNG\0\r\n", 7)})});
    const auto original = described(*s.backend);

    const fs::path out = s.dir / "backup";
    auto run = s.lab({"backup", "--out", out.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    // Every table's rows and full checksum, as the backup reads them.
    for (const auto& [table, copy] : original)
        EXPECT_NE(run.out.find(table + " " + std::to_string(copy.rows) + " rows, SHA-256 " +
                               copy.checksum + "\n"),
                  std::string::npos)
            << table << "\n"
            << run.out;

    struct stat info {};
    ASSERT_EQ(::stat((out / "orvex.conf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto password = db::readDatabaseSection(out / "orvex.conf").value()["password"];
    EXPECT_EQ(password.size(), 10u);
    EXPECT_NE(password, s.password);
    EXPECT_EQ(
        std::distance(fs::directory_iterator(out / "Patients"), fs::directory_iterator()),
        std::distance(fs::directory_iterator(s.folder.patientsFolder()), fs::directory_iterator()));
    EXPECT_TRUE(fs::exists(out / "Patients" / "alvarez.txt"));
    db::SqlCipherBackend file(out / "data" / "OrvexData.db", password);
    EXPECT_EQ(described(file), original);
    // The tool opens the backup as any study folder.
    std::ostringstream checkOut, checkErr;
    EXPECT_EQ(lab::runLab({"check"}, db::AppFolder{out}, {checkOut, checkErr, false}), 0)
        << checkErr.str();

    // Back with copy, into a fresh target of the study's own kind.
    fs::path conf;
    std::unique_ptr<db::Backend> back;
    if (s.server) {
        const std::string name = "backup_back_" + std::to_string(::getpid());
        db::PostgresBackend(testing::serverSettings(testing::sharedServerSocket(), "postgres"))
            .open(false)
            ->execute("CREATE DATABASE \"" + name + "\"");
        fs::create_directories(s.dir / "back");
        conf = s.dir / "back" / "orvex.conf";
        std::ofstream(conf) << "[database]\nbackend = postgresql\nhost = "
                            << testing::sharedServerSocket().string() << "\nuser = orvex\n"
                            << "dbname = " << name << "\n";
        back = std::make_unique<db::PostgresBackend>(
            testing::serverSettings(testing::sharedServerSocket(), name));
    } else {
        fs::create_directories(s.dir / "back");
        conf = s.dir / "back" / "orvex.conf";
        testing::writePrivateFile(conf, "[database]\npassword = Back-pass9\n");
        back = std::make_unique<db::SqlCipherBackend>(s.dir / "back" / "data" / "OrvexData.db",
                                                      "Back-pass9");
    }
    std::ostringstream copyOut, copyErr;
    ASSERT_EQ(
        lab::runLab({"copy", "--to", conf.string()}, db::AppFolder{out}, {copyOut, copyErr, false}),
        0)
        << copyErr.str();
    EXPECT_EQ(described(*back), original);

    // A folder that exists is never written into.
    auto again = s.lab({"backup", "--out", out.string()});
    EXPECT_EQ(again.exit, 1);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace orvex
