#include "support/test_database.h"

#include <atomic>
#include <unistd.h>

namespace orvex::testing {

namespace {
std::filesystem::path freshDirectory() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("orvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Patients");
    return dir;
}
}  // namespace

TestDatabase::TestDatabase(const char* content, std::uint64_t seed)
    : dir(freshDirectory()), folder{dir}, random(seed) {
    std::string script = db::schemaScript() + "\n" + (content ? content : db::demoContentScript());
    db::SqlCipherBackend::create(folder.databaseFile(), password, script);
    backend = std::make_unique<db::SqlCipherBackend>(folder.databaseFile(), password);
    database = std::make_unique<db::Database>(*backend, host, random);
}

TestDatabase::~TestDatabase() {
    database.reset();
    backend.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::vector<Row> TestDatabase::rows(const std::string& sql, const std::vector<db::Value>& params) {
    auto connection = backend->open(true);
    auto statement = connection->query(sql, params);
    std::vector<Row> out;
    std::vector<db::Value> values;
    while (statement->step(values)) {
        Row row;
        for (std::size_t i = 0; i < values.size(); ++i) row[statement->columns()[i]] = values[i];
        out.push_back(std::move(row));
    }
    return out;
}

void TestDatabase::execute(const std::string& sql, const std::vector<db::Value>& params) {
    backend->open(false)->execute(sql, params);
}

}  // namespace orvex::testing
