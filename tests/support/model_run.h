// The model without the shell: the run's state, the two screens the modules work on and the
// model itself, wired to the main window as the shell wires it. Ending an episode is only counted
// here; whatever the patient cycle does at the end is the shell's and tested there.
#pragma once

#include <memory>

#include "diagnosis/frmDiagnosis.h"
#include "model/model.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "support/test_database.h"

namespace orvex::testing {

class ModelRun : public Screens, public EpisodeEnding, public DiagnosisScreen {
public:
    ModelRun(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder);
    ~ModelRun();

    frmOrvex& main() override;
    frmOptions& options() override;
    void endPatient() override;

    // The diagnosis screen, loaded as the shell loads it; unloadDiagnosisScreen starts afresh.
    frmDiagnosis& diagnosisScreen() override;
    void unloadDiagnosisScreen() { diagnosis_.reset(); }
    void hideReturnToTests() override { ++returnToTestsHidden; }
    void openDiagnosisScreen() override { ++diagnosisOpenings; }
    void viewDiagnosisScreen() override { ++diagnosisViews; }

    int endings = 0;  // calls of endPatient
    int returnToTestsHidden = 0;
    int diagnosisOpenings = 0;
    int diagnosisViews = 0;

private:
    // Declared before the model, so that they outlive it.
    std::unique_ptr<frmDiagnosis> diagnosis_;
    std::unique_ptr<frmOrvex> main_;
    std::unique_ptr<frmOptions> options_;

public:
    Run run;
    Model model;
};

class TestModel : public TestDatabase {
public:
    explicit TestModel(const char* content = demo, std::uint64_t seed = 12345);
    ~TestModel() override;

    std::unique_ptr<ModelRun> harness;
};

}  // namespace orvex::testing
