// The cost of recording one event: open the database, add one dataEvents row, close it again,
// on the encrypted file against a plain SQLite file going through the same table access, and
// beside it the disk's own cost of making one small write durable.
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "bench.h"
#include "core/random.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/sqlcipher_backend.h"
#include "ui/scripted_host.h"

namespace {

using namespace orvex;

class PlainBackend : public db::Backend {
public:
    explicit PlainBackend(std::filesystem::path file) : file_(std::move(file)) {}
    std::unique_ptr<db::Connection> open(bool) override {
        return db::SqlCipherBackend::openPlain(file_, false);
    }

private:
    std::filesystem::path file_;
};

std::vector<std::chrono::nanoseconds> recordEvents(db::Backend& backend, int count) {
    ui::ScriptedHost host;
    Random random(1);
    db::Database database(backend, host, random);
    std::vector<std::chrono::nanoseconds> samples;
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto rs = database.openTable("dataEvents", false, "Recording event Testing");
        rs.addNew();
        rs.setField("EventID", "bench01_" + std::to_string(i));
        rs.setField("Subject", "bench");
        rs.setField("Trial", 1);
        rs.setField("Date", "2026-12-18");
        rs.setField("Time", "10:00:00");
        rs.setField("SimTime", "01:00");
        rs.setField("Health", "75.0 ");
        rs.setField("Action", "Testing");
        rs.setField("ActionNum", 1);
        rs.setField("Input", "TestPosition1");
        rs.setField("Output", true);
        rs.setField("DiagnosisID", "bench01_00");
        rs.update();
        rs.close();
        database.closeDatabase();
        samples.push_back(std::chrono::steady_clock::now() - start);
    }
    return samples;
}

// One write of a small file and one fdatasync of it, in the folder of the database.
std::vector<std::chrono::nanoseconds> syncs(const std::filesystem::path& dir, int count) {
    auto file = dir / "sync-probe";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::chrono::nanoseconds> samples;
    if (fd < 0) return samples;
    char block[512] = {};
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        (void)!::pwrite(fd, block, sizeof block, 0);
        ::fdatasync(fd);
        samples.push_back(std::chrono::steady_clock::now() - start);
    }
    ::close(fd);
    std::filesystem::remove(file);
    return samples;
}

orvex::bench::Register eventWrite("event-write", [] {
    auto dir =
        std::filesystem::temp_directory_path() / ("orvex-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto encrypted = dir / "encrypted.db";
    auto plain = dir / "plain.db";
    db::SqlCipherBackend::create(encrypted, "bench-pass", db::schemaScript());
    db::SqlCipherBackend::create(plain, "", db::schemaScript());
    db::SqlCipherBackend encryptedBackend(encrypted, "bench-pass");
    PlainBackend plainBackend(plain);
    const int rounds = 5, perRound = 40;
    std::vector<std::chrono::nanoseconds> encryptedSamples, plainSamples, syncSamples;
    recordEvents(encryptedBackend, 5);  // warm up: the key is derived once per run
    recordEvents(plainBackend, 5);
    for (int round = 0; round < rounds; ++round) {  // interleaved, so both see the same disk
        for (auto s : recordEvents(plainBackend, perRound)) plainSamples.push_back(s);
        for (auto s : recordEvents(encryptedBackend, perRound)) encryptedSamples.push_back(s);
        for (auto s : syncs(dir, perRound)) syncSamples.push_back(s);
    }
    double encryptedMs = orvex::bench::medianMs(encryptedSamples);
    double plainMs = orvex::bench::medianMs(plainSamples);
    std::printf("event-write-encrypted-ms %.3f\n", encryptedMs);
    std::printf("event-write-plain-ms %.3f\n", plainMs);
    std::printf("event-write-ratio %.2f\n", encryptedMs / plainMs);
    std::printf("event-write-ms %.3f\n", encryptedMs);
    if (!syncSamples.empty())
        std::printf("fdatasync-ms %.3f\n", orvex::bench::medianMs(syncSamples));
    std::filesystem::remove_all(dir);
});

}  // namespace
