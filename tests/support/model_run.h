// The model without the shell: the run's state, the two screens the modules work on and every
// module, built as the shell builds them. Ending an episode is only counted here; whatever the
// patient cycle does at the end is the shell's and tested there.
#pragma once

#include <memory>

#include "diagnosis/modDiagnosis.h"
#include "diagnosis/modLikely.h"
#include "recording/modAppRecord.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"
#include "scoring/modAppDisplay.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "simulation/modClock.h"
#include "simulation/modHealth.h"
#include "simulation/modSymptom.h"
#include "simulation/modTests.h"
#include "simulation/modTreatments.h"
#include "support/test_database.h"

namespace orvex::testing {

class ModelRun : public Run, public Screens, public EpisodeEnding, public DiagnosisScreen {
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

    int endings = 0;  // calls of endPatient
    int returnToTestsHidden = 0;
    int diagnosisOpenings = 0;

    modDisease disease;
    modPatient patient;
    modLikely likely;
    modClock clock;
    modHealth health;
    modAppDisplay display;
    modAppRecord record;
    modSymptom symptom;
    modTests tests;
    modTreatments treatments;
    modDiagnosis diagnosis;

private:
    std::unique_ptr<frmDiagnosis> diagnosis_;
    std::unique_ptr<frmOrvex> main_;
    std::unique_ptr<frmOptions> options_;
};

class TestModel : public TestDatabase {
public:
    explicit TestModel(const char* content = demo, std::uint64_t seed = 12345);
    ~TestModel() override;

    std::unique_ptr<ModelRun> model;
};

}  // namespace orvex::testing
