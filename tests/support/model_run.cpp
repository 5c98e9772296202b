/*
 * Builds each screen when it is first asked for and keeps it for later calls, with one ModelRun
 * serving the model as screens, episode ending and diagnosis screen.
 */
#include "support/model_run.h"

namespace orvex::testing {

ModelRun::ModelRun(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder)
    : run(host, database, random, std::move(folder)), model(run, *this, *this, *this) {}

ModelRun::~ModelRun() = default;

// On screen from the start, as the shell shows it before login.
frmOrvex& ModelRun::main() {
    if (!main_) {
        // Stored before the wiring, so that a call of main() from within it gets this window
        // instead of building another.
        main_ = std::make_unique<frmOrvex>(run.host);
        model.wireMainWindow(*main_);
        main_->show();
    }
    return *main_;
}

frmOptions& ModelRun::options() {
    if (!options_) options_ = std::make_unique<frmOptions>(run.currentSetting);
    return *options_;
}

frmDiagnosis& ModelRun::diagnosisScreen() {
    if (!diagnosis_) diagnosis_ = model.diagnosis.createScreen();
    return *diagnosis_;
}

void ModelRun::endPatient() {
    ++endings;
    run.episode.running = false;
}

TestModel::TestModel(const char* content, std::uint64_t seed) : TestDatabase(content, seed) {
    harness = std::make_unique<ModelRun>(host, *database, random, folder);
}

// The run was built on the base class's host, database and generator, so it goes before they do.
TestModel::~TestModel() { harness.reset(); }

}  // namespace orvex::testing
