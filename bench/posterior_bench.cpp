// The cost of building the posterior table at its largest: 15 symptom rows and 4 diseases, so
// 32 768 patterns.
#include <cstdio>
#include <stdexcept>

#include "bench.h"
#include "core/random.h"
#include "database/database.h"
#include "diagnosis/modLikely.h"
#include "scenario/modDisease.h"
#include "ui/scripted_host.h"

namespace {

using namespace orvex;

// The table is built from loaded scenario data only; nothing reaches the database.
class NoBackend : public db::Backend {
public:
    std::unique_ptr<db::Connection> open(bool) override {
        throw db::EngineError(3024, "no database in this benchmark", db::ErrorClass::Other);
    }
};

orvex::bench::Register posterior("posterior", [] {
    ui::ScriptedHost host;
    Random random(1);
    NoBackend backend;
    db::Database database(backend, host, random);
    Run run(host, database, random, db::AppFolder{"."});
    struct NoScreens : Screens {
        frmOrvex& main() override { throw std::logic_error("no screen in this benchmark"); }
        frmOptions& options() override { throw std::logic_error("no screen in this benchmark"); }
    } screens;
    modDisease disease(run, screens);
    modLikely likely(disease);
    run.settingIndex = 0;
    disease.baseRateRows = {{"bench", 4, {40, 30, 20, 10}}};
    disease.diseaseCount = 4;
    disease.diseaseNames = {"D1", "D2", "D3", "D4"};
    for (int s = 0; s < 15; ++s) {
        auto p = [s](int d) { return static_cast<std::int16_t>((s * 17 + d * 29) % 101); };
        disease.symptomRows.push_back({false, 4, {p(0), p(1), p(2), p(3)}});
    }
    disease.symptomRowCount = 15;

    std::vector<std::chrono::nanoseconds> samples;
    for (int run = 0; run < 31; ++run) {
        auto start = std::chrono::steady_clock::now();
        likely.computePosteriorTable();
        samples.push_back(std::chrono::steady_clock::now() - start);
    }
    double median = orvex::bench::medianMs(samples);
    std::printf("posterior-ms %.3f\n", median);
});

}  // namespace
