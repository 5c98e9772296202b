#include "support/model_run.h"

namespace orvex::testing {

ModelRun::ModelRun(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder)
    : Run(host, database, random, std::move(folder)), disease(*this, *this),
      patient(*this, *this, disease), likely(disease), clock(*this, *this, patient, *this),
      health(*this, *this, clock, patient, *this), record(*this, *this, patient, health, clock),
      symptom(*this, *this, record), tests(*this, *this, disease, patient, clock, record, *this),
      treatments(*this, *this, disease, patient, health, record, *this),
      diagnosis(*this, *this, *this, disease, patient, record, *this),
      display(*this, *this, disease, patient, likely, health, treatments, *this) {}

ModelRun::~ModelRun() { health.healthSegments.clear(); }

// On screen from the start, as the shell shows it before login.
frmOrvex& ModelRun::main() {
    if (!main_) {
        main_ = std::make_unique<frmOrvex>(host);
        main_->show();
    }
    return *main_;
}

frmOptions& ModelRun::options() {
    if (!options_) options_ = std::make_unique<frmOptions>(currentSetting);
    return *options_;
}

frmDiagnosis& ModelRun::diagnosisScreen() {
    if (!diagnosis_) diagnosis_ = diagnosis.createScreen();
    return *diagnosis_;
}

void ModelRun::endPatient() {
    ++endings;
    episode.running = false;
}

TestModel::TestModel(const char* content, std::uint64_t seed) : TestDatabase(content, seed) {
    model = std::make_unique<ModelRun>(host, *database, random, folder);
}

TestModel::~TestModel() { model.reset(); }

}  // namespace orvex::testing
