// The model of one run: every module, each built on the ones it names, and the wiring of the main
// window's events to the modules that handle them. The shell's App and the model's test support
// both hold one, so a module is added here and nowhere else. The holder provides the run's
// state and the interfaces through which the modules reach the screens and the patient cycle.
#pragma once

#include "diagnosis/modDiagnosis.h"
#include "diagnosis/modLikely.h"
#include "recording/modAppRecord.h"
#include "recording/timeline.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"
#include "scoring/modAppDisplay.h"
#include "simulation/modClock.h"
#include "simulation/modHealth.h"
#include "simulation/modSymptom.h"
#include "simulation/modTests.h"
#include "simulation/modTreatments.h"

namespace orvex {

class frmOrvex;

class Model {
public:
    Model(Run& run, Screens& screens, EpisodeEnding& ending, DiagnosisScreen& diagnosisScreen);
    // The monitor's trace segments stand on the main window, so they go before it.
    ~Model() { health.healthSegments.clear(); }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Connects the main window's controls to the modules' handlers: the timers, the symptom
    // notes, the tests, the treatments, the diagnosis and the participant's choice of tab (which
    // only the timeline hears). A timer's tick outside an episode
    // changes nothing; every tick that acts on the episode is counted, and every input goes
    // into the timeline before it acts. The patient cycle's own controls (Next Patient, the
    // moderator's keys) are the holder's to wire.
    void wireMainWindow(frmOrvex& main);

    // The clock timer's tick: the clock, then the monitor's hourly step, then the tests.
    void tmrClock_Timer();

    modDisease disease;
    modPatient patient;
    modLikely likely;
    modClock clock;
    modHealth health;
    modAppRecord record;
    Timeline timeline;
    modSymptom symptom;
    modTests tests;
    modTreatments treatments;
    modDiagnosis diagnosis;
    modAppDisplay display;

private:
    Run& run_;
};

}  // namespace orvex
