// The file's check of itself: a damaged page, a file cut short and a wrong password are found
// by the one check, which the program runs while the splash shows and before its first write.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "database/integrity_check.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using testing::TestDatabase;
using ui::Answer;

constexpr const char* noContent = "SELECT 1;";

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeContents(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A study with a thousand events, the file's pages from `firstEventPage` on holding them.
struct EventFile : TestDatabase {
    EventFile() : TestDatabase(noContent) {
        firstEventPage = pageCount();
        execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO [dataEvents] ([EventID], [Input]) "
            "SELECT 'jo01_' || i, substr(hex(zeroblob(60)), 1, 100) FROM n");
    }
    long long pageCount() { return rows("PRAGMA page_count")[0]["page_count"].integer(); }
    // Overwrites half of a page of the events that no use at the end of the table reads.
    void damageMiddleOfTheEvents() {
        const long long page = (firstEventPage + pageCount()) / 2;
        std::fstream out(folder.databaseFile(), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>((page - 1) * 1024 + 300));
        out << std::string(512, '\x5a');
    }
    void truncate() {
        const auto size = std::filesystem::file_size(folder.databaseFile());
        std::filesystem::resize_file(folder.databaseFile(), size * 2 / 3);
    }
    long long firstEventPage = 0;
};

TEST(IntegrityCheck, FindsWhatIsWrongWithTheFileAndPassesASoundOne) {
    ORVEX_FILE_ONLY();
    struct Case {
        const char* name;
        std::function<void(EventFile&)> spoil;
        int error;          // 0: sound
        const char* where;  // what the description names beside the file
    };
    const std::vector<Case> cases = {
        {"sound", [](EventFile&) {}, 0, ""},
        {"damaged page", [](EventFile& f) { f.damageMiddleOfTheEvents(); }, 11,
         "fails its check in table dataEvents ("},
        {"truncated", [](EventFile& f) { f.truncate(); }, 11, "database disk image is malformed"},
        {"wrong password", [](EventFile& f) { f.password = "Wrong-pass1"; }, 26,
         "file is encrypted or is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventFile f;
        c.spoil(f);
        db::SqlCipherBackend backend(f.folder.databaseFile(), f.password);
        auto fault = db::checkIntegrity(backend);
        if (c.error == 0) {
            EXPECT_FALSE(fault.has_value()) << fault->what();
            continue;
        }
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->number & 0xff, c.error) << fault->what();
        EXPECT_EQ(fault->errorClass, db::ErrorClass::Other);
        EXPECT_NE(std::string(fault->what()).find(f.folder.databaseFile().string()),
                  std::string::npos)
            << fault->what();
        EXPECT_NE(std::string(fault->what()).find(c.where), std::string::npos) << fault->what();
    }
}

TEST(IntegrityCheck, RunsBesideTheProgramsOwnUsesOfTheFile) {
    ORVEX_FILE_ONLY();
    EventFile f;
    db::IntegrityCheck check(*f.backend);
    // The program goes on reading meanwhile, on the same backend.
    for (int i = 0; i < 20; ++i) {
        auto rs = f.database->openTable("SELECT count(*) AS n FROM [dataEvents]", true, "Counting");
        EXPECT_EQ(rs.field("n").integer(), 1000);
        rs.close();
        f.database->closeDatabase();
    }
    EXPECT_FALSE(check.verdict().has_value());
    EXPECT_TRUE(check.finished());
}

void addEvent(db::Database& database, const std::string& id) {
    auto rs = database.openTable("dataEvents", false, "Recording event Testing");
    rs.addNew();
    rs.setField("EventID", id);
    rs.update();
    rs.close();
    database.closeDatabase();
}

long long storedEvents(TestDatabase& t) {
    return t.rows("SELECT count(*) AS n FROM [dataEvents]")[0]["n"].integer();
}

TEST(IntegrityCheck, ADamagedFileGetsNoRowAndTheDialogKeepsTheWritersStatus) {
    ORVEX_FILE_ONLY();
    EventFile f;
    f.damageMiddleOfTheEvents();
    f.database->holdWritesFor(std::make_shared<db::IntegrityCheck>(*f.backend));
    // Reading is no harm: it goes on without waiting for the verdict or being asked anything.
    {
        auto rs = f.database->openTable("SELECT * FROM [tblAppDefault]", true, "Loading options");
        rs.close();
        f.database->closeDatabase();
    }
    EXPECT_TRUE(f.host.shown.empty());
    f.host.answers = {Answer::No};
    EXPECT_THROW(addEvent(*f.database, "jo02_001"), ui::ProgramEnded);
    ASSERT_EQ(f.host.shown.size(), 1u);
    EXPECT_EQ(f.host.shown[0].title, "Problems opening table");
    const std::string& prompt = f.host.shown[0].prompt;
    EXPECT_EQ(prompt.rfind("Error 11: database disk image is malformed", 0), 0u) << prompt;
    EXPECT_NE(prompt.find(f.folder.databaseFile().string()), std::string::npos) << prompt;
    const std::string tail = "\nStatus was Recording event Testing\nRetry?";
    EXPECT_EQ(prompt.substr(prompt.size() - tail.size()), tail) << prompt;
    // The last events lie clear of the damage.
    EXPECT_EQ(f.rows("SELECT * FROM [dataEvents] WHERE rowid > 990").size(), 10u);
}

TEST(IntegrityCheck, YesChecksTheMendedFileAgainAndTheRowIsStoredOnce) {
    ORVEX_FILE_ONLY();
    EventFile f;
    const std::string sound = contents(f.folder.databaseFile());
    f.damageMiddleOfTheEvents();
    f.database->holdWritesFor(std::make_shared<db::IntegrityCheck>(*f.backend));
    f.host.answers = {Answer::Yes};
    // The moderator puts the backup back while the dialog is open.
    f.host.duringMessage = [&](const auto&) { writeContents(f.folder.databaseFile(), sound); };
    addEvent(*f.database, "jo02_001");
    addEvent(*f.database, "jo02_002");  // the check has passed: no further dialog
    EXPECT_EQ(f.host.shown.size(), 1u);
    EXPECT_EQ(storedEvents(f), 1002);
}

TEST(GeneralDialog, TheDescriptionNamesTheTableOfTheUse) {
    TestDatabase t(noContent);
    t.host.answers = {Answer::No};
    EXPECT_THROW(t.database->openTable("SELECT * FROM [tblMissing] WHERE [Setting] = ?", true,
                                       "Loading options", {"Clinic"}),
                 ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 1u);
    const std::string& prompt = t.host.shown[0].prompt;
    EXPECT_NE(prompt.find("(table tblMissing)\nStatus was Loading options\nRetry?"),
              std::string::npos)
        << prompt;
}

}  // namespace
}  // namespace orvex
