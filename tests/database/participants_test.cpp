// One participant's rows across the tables, on either backend: listing and removing them
// (with a scenario, only that scenario's), and marking a pilot. Another participant's rows,
// and rows recorded without their participant, stay as they were.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "database/participants.h"
#include "database/postgres_backend.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using testing::TestDatabase;

// jo (logged in as "Jo" once) has trials 1 and 2 in Clinic and 3 in Ward; ada one in Clinic.
// A note recorded before rows named their participant belongs to no one.
void record(TestDatabase& t) {
    t.execute(
        "INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('jo', 'Law'), ('ada', 'Art')");
    t.execute(
        "INSERT INTO [SubjectSettings] VALUES ('jo', 'Clinic', 'a', 'b'), "
        "('jo', 'Ward', 'a', 'b'), ('ada', 'Clinic', 'a', 'b')");
    t.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial]) VALUES ('jo', 'Clinic', 1), "
        "('Jo', 'Clinic', 2), ('jo', 'Ward', 3), ('ada', 'Clinic', 1)");
    for (const char* table : {"dataConditions", "dataHypothesisState"})
        t.execute("INSERT INTO [" + std::string(table) +
                  "] ([Subject], [Trial]) VALUES ('jo', 1), ('Jo', 2), ('jo', 3), ('ada', 1)");
    for (const char* table :
         {"dataEvents", "dataGetTests", "dataGetSymptoms", "dataTreatments", "dataHypotheses"})
        t.execute("INSERT INTO [" + std::string(table) +
                  "] ([EventID], [Subject], [Trial]) VALUES ('jo01_001', 'jo', 1), "
                  "('Jo02_001', 'Jo', 2), ('jo03_001', 'jo', 3), ('jo03_002', 'jo', 3), "
                  "('ada01_001', 'ada', 1)");
    t.execute("INSERT INTO [dataGetSymptoms] ([EventID], [ListItem]) VALUES ('jo01_009', 'x')");
}

std::map<std::string, long long> byTable(const std::vector<db::RowCount>& rows) {
    std::map<std::string, long long> out;
    for (const auto& r : rows) out[r.table] = r.rows;
    return out;
}

long long rowsOf(TestDatabase& t, const std::string& table) {
    return static_cast<long long>(t.rows("SELECT * FROM [" + table + "]").size());
}

TEST(Participants, RemovingOneTakesEveryRowOfTheirsAndOnlyTheirs) {
    TestDatabase t("SELECT 1;");
    record(t);
    std::map<std::string, long long> before;
    for (const auto& table : db::participantTables()) before[table] = rowsOf(t, table);

    struct Case {
        const char* setting;
        std::map<std::string, long long> rows;
    } cases[] = {
        // Only the Ward trial, its details and its term orders; the registration stays.
        {"Ward",
         {{"dataEvents", 2},
          {"dataGetTests", 2},
          {"dataGetSymptoms", 2},
          {"dataTreatments", 2},
          {"dataHypotheses", 2},
          {"dataHypothesisState", 1},
          {"dataConditions", 1},
          {"dataTrial", 1},
          {"SubjectSettings", 1},
          {"SubjectPilots", 0},
          {"SubjectInfo", 0}}},
        // Then everything else of jo's, whatever the letter case of a login.
        {"",
         {{"dataEvents", 2},
          {"dataGetTests", 2},
          {"dataGetSymptoms", 2},
          {"dataTreatments", 2},
          {"dataHypotheses", 2},
          {"dataHypothesisState", 2},
          {"dataConditions", 2},
          {"dataTrial", 2},
          {"SubjectSettings", 1},
          {"SubjectPilots", 1},
          {"SubjectInfo", 1}}},
    };
    db::markPilot(*t.connect(false), "JO", "2026-12-18T10:00:00.000Z");
    before["SubjectPilots"] = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(byTable(db::participantRows(*t.connect(true), "JO", c.setting)), c.rows);
        EXPECT_EQ(byTable(db::removeParticipant(*t.connect(false), "JO", c.setting)), c.rows);
        for (const auto& table : db::participantTables()) {
            EXPECT_EQ(rowsOf(t, table), before[table] - c.rows.at(table)) << table;
            before[table] = rowsOf(t, table);
        }
        EXPECT_EQ(byTable(db::participantRows(*t.connect(true), "jo", c.setting))["dataTrial"], 0);
    }
    // ada's rows, and the note of no one's, are all there.
    EXPECT_EQ(rowsOf(t, "dataTrial"), 1);
    EXPECT_EQ(rowsOf(t, "dataGetSymptoms"), 2);
    EXPECT_EQ(t.rows("SELECT * FROM [SubjectInfo]").at(0).at("Subject").text(), "ada");
    EXPECT_EQ(db::registeredNames(*t.connect(true)), std::vector<std::string>{"ada"});
}

TEST(Participants, APilotIsMarkedOnceUnderTheRegisteredName) {
    TestDatabase t("SELECT 1;");
    record(t);
    EXPECT_THROW(db::markPilot(*t.connect(false), "nobody", "2026-12-18T10:00:00.000Z"),
                 std::invalid_argument);
    EXPECT_TRUE(db::markPilot(*t.connect(false), "ADA", "2026-12-18T10:00:00.000Z"));
    EXPECT_FALSE(db::markPilot(*t.connect(false), "Ada", "2026-12-18T11:00:00.000Z"));
    auto pilots = t.rows("SELECT * FROM [SubjectPilots]");
    ASSERT_EQ(pilots.size(), 1u);
    EXPECT_EQ(pilots[0].at("Subject").text(), "ada");
    EXPECT_EQ(pilots[0].at("MarkedUtc").text(), "2026-12-18T10:00:00.000Z");
}

// A station of its own: its backend, host and table access, its pauses taken for real.
struct Station {
    explicit Station(TestDatabase& t) {
        if (t.server)
            backend = std::make_unique<db::PostgresBackend>(
                dynamic_cast<db::PostgresBackend&>(*t.backend).settings());
        else
            backend = std::make_unique<db::SqlCipherBackend>(t.folder.databaseFile(), t.password);
        host.duringSleep = [this] {
            std::this_thread::sleep_for(std::chrono::microseconds(host.sleeps.back()));
        };
        database = std::make_unique<db::Database>(*backend, host);
    }
    std::unique_ptr<db::Backend> backend;
    ui::ScriptedHost host;
    std::unique_ptr<db::Database> database;
};

// Runs `a` and `b` on two threads let go at the same moment; what either throws (a dialog
// left unanswered, an error) is a failure of the test.
void race(const std::function<void()>& a, const std::function<void()>& b) {
    std::atomic<int> ready{0};
    std::string failures[2];
    auto start = [&](const std::function<void()>& body, std::string& failure) {
        return std::thread([&ready, &body, &failure] {
            ++ready;
            while (ready.load() < 2) {
            }
            try {
                body();
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
    };
    std::thread first = start(a, failures[0]), second = start(b, failures[1]);
    first.join();
    second.join();
    for (const auto& failure : failures) EXPECT_EQ(failure, "");
}

// Two stations registering one new name at the same moment, spelled differently, and then
// storing that participant's term orders of one scenario: one registration and one set of
// orders stand, and the station whose row came second takes them silently, every round.
TEST(Registration, TwoStationsRegisteringOneNameAtOnceGiveOneParticipant) {
    TestDatabase t("SELECT 1;");
    Station one(t), two(t);
    const int rounds = t.server ? 40 : 20;
    for (int round = 0; round < rounds; ++round) {
        const std::string number = std::to_string(round);
        const std::string a = "Émile" + number, b = "E\u0301MILE" + number;
        std::string gotA, gotB;
        race(
            [&] {
                gotA = db::registerParticipant(*one.database,
                                               {{"Subject", a}, {"Major", "Law"}, {"Age", "21"}},
                                               "Recording subject");
            },
            [&] {
                gotB = db::registerParticipant(*two.database,
                                               {{"Subject", b}, {"Major", "Art"}, {"Age", "34"}},
                                               "Recording subject");
            });
        auto rows = t.rows("SELECT * FROM [SubjectInfo] WHERE casefold([Subject]) = casefold(?)",
                           {db::Value(a)});
        ASSERT_EQ(rows.size(), 1u) << a;
        const std::string registered = rows[0].at("Subject").text();
        EXPECT_TRUE(registered == a || registered == b) << registered;
        EXPECT_EQ(gotA, registered);
        EXPECT_EQ(gotB, registered);
        // The registration is one station's whole row, not a mixture.
        EXPECT_EQ(rows[0].at("Major").text(), registered == a ? "Law" : "Art");

        db::TermOrders ordersA, ordersB;
        race(
            [&] {
                ordersA = db::storeTermOrders(*one.database, a, "Clinic", {"t1,t2", "d1,d2"},
                                              "Recording symptom and disease terminology");
            },
            [&] {
                ordersB = db::storeTermOrders(*two.database, b, "Clinic", {"t2,t1", "d2,d1"},
                                              "Recording symptom and disease terminology");
            });
        auto orders = t.rows(
            "SELECT * FROM [SubjectSettings] WHERE casefold([Subject]) = casefold(?) "
            "AND [Setting] = 'Clinic'",
            {db::Value(a)});
        ASSERT_EQ(orders.size(), 1u) << a;
        const std::string stored = orders[0].at("TestOrder").text();
        EXPECT_EQ(ordersA.testOrder, stored);
        EXPECT_EQ(ordersB.testOrder, stored);
        EXPECT_EQ(ordersA.diseaseOrder, orders[0].at("DiseaseOrder").text());
        EXPECT_EQ(ordersB.diseaseOrder, orders[0].at("DiseaseOrder").text());
        EXPECT_EQ(ordersA.diseaseOrder, stored == "t1,t2" ? "d1,d2" : "d2,d1");
    }
    // Silently: neither station showed a dialog.
    EXPECT_TRUE(one.host.shown.empty()) << one.host.shown.at(0).prompt;
    EXPECT_TRUE(two.host.shown.empty()) << two.host.shown.at(0).prompt;
    EXPECT_EQ(t.rows("SELECT * FROM [SubjectInfo]").size(), static_cast<std::size_t>(rounds));
    // A participant's orders of another scenario are orders of their own.
    EXPECT_EQ(
        db::storeTermOrders(*one.database, "émile0", "Ward", {"x", "y"}, "Recording").testOrder,
        "x");
}

}  // namespace
}  // namespace orvex
