// Treatments: the best one for a disease, the table's lines, choosing and prescribing with the
// help and hurt draws, and the record of a prescription.
#include <gtest/gtest.h>

#include "scenario/scenario_fixture.h"
#include "simulation/treatment_table.h"
#include "support/model_run.h"

namespace orvex {
namespace {

using testing::TestModel;

TEST(FindBestTreatment, FirstOfTheHighestChancesForTheDisease) {
    const std::vector<Treatment> treatments = {
        {"A", {10, 60}, {0, 0}}, {"B", {70, 60}, {0, 0}}, {"C", {70, 5}, {0, 0}}};
    // Equal chances keep the earlier index: 70 at index 1 is not displaced by the 70 at index 2.
    EXPECT_EQ(findBestTreatment(treatments, 0), 1);  // B and C tie: B comes first
    EXPECT_EQ(findBestTreatment(treatments, 1), 0);  // A and B tie: A
    // An empty list also gives 0, so a caller can't tell from the index alone that there is a
    // treatment behind it.
    EXPECT_EQ(findBestTreatment({}, 0), 0);
    EXPECT_EQ(findBestTreatment({{"Z", {0}, {0}}, {"Y", {0}, {0}}}, 0), 0);
}

// Every disease name whole, a blank after it; a column wider than 11 characters only for a name
// that fills them, and the chances under it widened with it.
TEST(TreatmentListLines, ColumnsUnderTheHeaderInEveryMode) {
    // The 100s check that a chance of three digits is written as .100 without shifting the columns
    // after it, and the long name that it is not cut but pushes its own chances to the right.
    const std::vector<Treatment> treatments = {
        {"Antivirals", {45, 100, 30}, {5, 0, 1}},
        {"A very long treatment name", {5, 0, 9}, {100, 7, 2}}};
    // A column is the name plus one blank, but at least 11 characters: Influenza gets 11,
    // Hepatitis A 12 and Hepatitis Delta 16. Risk mode adds five to each, for the hurt chance and
    // its heading of the name's first two letters and a dash, which makes 16, 17 and 21.
    const std::vector<std::string> diseases = {"Influenza", "Hepatitis Delta", "Hepatitis A"};
    struct {
        // With show off the header still names the diseases, but the treatment lines end after the
        // name.
        bool risk, show;
        std::vector<std::string> lines;
    } cases[] = {
        {false,
         true,
         {"..................  Influenza  Hepatitis Delta Hepatitis A ",
          "Antivirals........    .45        .100            .30     ",
          "A very long treatment name    .05        .00             .09     "}},
        {true,
         true,
         {"..................  Influenza    In-Hepatitis Delta   He-Hepatitis A   He-",
          "Antivirals........    .45      .05    .100          .00    .30       .01",
          "A very long treatment name    .05      .100    .00           .07    .09       .02"}},
        {false,
         false,
         {"..................  Influenza  Hepatitis Delta Hepatitis A ", "Antivirals........",
          "A very long treatment name"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(treatmentListLines(treatments, diseases, c.risk, c.show), c.lines)
            << c.risk << c.show;
    // Without treatments there is no header line either.
    EXPECT_TRUE(treatmentListLines({}, diseases, true, true).empty());
}

// The demo's Clinic (risk mode, chances shown) with a patient on screen.
class Treatments : public ::testing::Test {
protected:
    void SetUp() override {
        testing::enterScenario(t, "jo", "Clinic", 0, true);
        harness.options().chkRisk.setValue(1);
        harness.options().chkTreatmentTable.setValue(1);
        harness.model.treatments.loadTreatments();
        harness.model.patient.presentNextPatient();
        harness.model.health.buildHealthMonitor();
        harness.model.health.setupPatientHealth();
        harness.run.episode.running = true;
    }

    // Gives the first treatment these chances for the patient's disease.
    void chances(int help, int hurt) {
        // Changes the loaded table in memory, so it needs the treatments loaded and a patient on
        // screen first; the chances for other diseases stay as loaded. Passing 0 or 100 takes the
        // luck out of a draw.
        const int d = harness.model.patient.currentDisease;
        harness.model.treatments.treatments[0].help[d] = static_cast<std::int16_t>(help);
        harness.model.treatments.treatments[0].hurt[d] = static_cast<std::int16_t>(hurt);
    }
    // Goes through the controls as a participant would. Item 0 of the choice is the treatment
    // whose chances the helper above sets, as both follow the table's order.
    void prescribeFirst() {
        main.cboTreatment.chooseItem(0);
        main.cmdPrescribe.click();
    }
    std::vector<testing::Row> prescriptions() {
        // In order of insertion, so that at(0) is the first prescription and back() the latest.
        return t.rows("SELECT * FROM [dataTreatments] ORDER BY rowid");
    }

    // Must stay declared before the two references, which are initialised from it in this order.
    TestModel t;
    testing::ModelRun& harness = *t.harness;
    frmOrvex& main = harness.main();
};

TEST_F(Treatments, LoadedInTableOrderIntoTheChoiceAndTheTableWithTheLegendOnce) {
    EXPECT_EQ(main.cboTreatment.items(), (std::vector<std::string>{"Antivirals", "Antibiotics",
                                                                   "Inhaler", "Rest and Fluids"}));
    const Treatment& antibiotics = harness.model.treatments.treatments[1];
    EXPECT_EQ(antibiotics.help, (std::vector<std::int16_t>{5, 45, 80, 60}));
    EXPECT_EQ(antibiotics.hurt, (std::vector<std::int16_t>{15, 10, 5, 10}));
    EXPECT_EQ(harness.model.treatments.scenarioTreatmentCount, 4);
    EXPECT_FALSE(t.database->isOpen());

    // Built twice to show that a rebuild replaces the lines: one header and four treatments make
    // 5, not 10.
    harness.model.treatments.buildTreatmentList();
    harness.model.treatments.buildTreatmentList();
    EXPECT_EQ(main.lblHelpHeader.caption(),
              "Probabilities:  \"+\" = chance to help,    \"-\" = chance of hurt");
    ASSERT_EQ(main.lstTreatments.count(), 5);
    EXPECT_EQ(main.lstTreatments.items()[2].substr(0, 22), "Antibiotics.......    ");
}

TEST_F(Treatments, HelpChanceZeroNeverHelpsAndOneHundredAlwaysHelps) {
    harness.options().chkRisk.setValue(0);
    for (int help : {0, 100}) {
        // A hurt chance of 100 would be certain to harm if it were drawn, so an empty Harm below
        // shows that the draw was skipped.
        chances(help, 100);
        for (int i = 0; i < 10; ++i) {
            // Cleared each time, so that a true value comes from this prescription and not from an
            // earlier one.
            harness.model.health.healPending = false;
            prescribeFirst();
            ASSERT_EQ(harness.model.health.healPending, help == 100) << help;
        }
        auto last = prescriptions().back();
        EXPECT_EQ(last["Help"].integer(), help);
        EXPECT_EQ(last["Heal"].isNull(), help == 0);
        EXPECT_TRUE(last["Harm"].isNull());  // no risk mode: no hurt draw at all
    }
    // Ten of the twenty prescriptions helped, yet health still equals its starting value in
    // tenths: prescribing only marks the healing as pending.
    EXPECT_EQ(harness.model.health.healthTenths, harness.model.patient.current().health * 10);
    auto events = t.rows("SELECT [ActionNum], [Output] FROM [dataEvents] ORDER BY rowid");
    ASSERT_EQ(events.size(), 20u);
    // The action number runs on across both chances, and the event's Output tells whether the
    // treatment helped.
    EXPECT_EQ(events[19]["ActionNum"].integer(), 20);
    EXPECT_FALSE(events[0]["Output"].boolean());
    EXPECT_TRUE(events[19]["Output"].boolean());
    EXPECT_EQ(harness.model.treatments.lastTreatment, 0);
}

TEST_F(Treatments, HurtChanceOneHundredCostsTwentyPointsAndTheNextStepReportsTheDeath) {
    chances(0, 100);
    // Health is kept in tenths of a point: 15 points less 20 is 150 - 200 = -50. The value is not
    // held at zero, and death is only noticed by the health step.
    harness.model.health.healthTenths = 150;
    prescribeFirst();
    EXPECT_EQ(harness.model.health.healthTenths, -50);
    EXPECT_TRUE(harness.model.treatments.lastHarm);
    auto row = prescriptions().at(0);
    EXPECT_EQ(row["Harm"].integer(), 1);
    EXPECT_EQ(row["Hurt"].integer(), 100);
    EXPECT_EQ(harness.endings, 0);  // not yet
    harness.model.health.healthStep();
    EXPECT_EQ(harness.model.patient.current().status, "Dead");
    EXPECT_EQ(harness.endings, 1);

    // A draw that misses resets lastHarm and leaves Harm null rather than 0.
    chances(0, 0);
    prescribeFirst();
    EXPECT_FALSE(harness.model.treatments.lastHarm);
    EXPECT_TRUE(prescriptions().at(1)["Harm"].isNull());
}

TEST_F(Treatments, ChoosingByTheTableAndTheHeaderLineLeavesTheChoice) {
    harness.model.treatments.buildTreatmentList();
    main.lstTreatments.click(3);
    EXPECT_EQ(main.cboTreatment.text(), "Inhaler");
    main.lstTreatments.click(0);
    EXPECT_EQ(main.cboTreatment.text(), "Inhaler");
    // Inhaler is still chosen here, so the header's double click must not prescribe the standing
    // choice.
    main.lstTreatments.dblClick(0);
    EXPECT_TRUE(prescriptions().empty());
    main.lstTreatments.dblClick(2);
    auto rows = prescriptions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Treatment"].text(), "Antibiotics");
    EXPECT_EQ(harness.model.treatments.lastTreatment, 1);
}

// The panel is written from the module's state; whatever the participant typed or chose since
// stands through its opening at a commit and its closing at the end of the episode, and only a
// new patient's table loses its chosen line.
TEST_F(Treatments, TheParticipantsChoiceStandsAsThePanelOpensAndCloses) {
    harness.model.treatments.buildTreatmentList();
    main.lstTreatments.click(3);
    // The text now disagrees with the selected line, so the checks would notice if opening or
    // closing rewrote either one from the other.
    main.cboTreatment.setText("Antib");
    harness.model.treatments.openTreatments();
    EXPECT_TRUE(main.fraTreatment.visible());
    EXPECT_EQ(main.cboTreatment.text(), "Antib");
    EXPECT_EQ(main.lstTreatments.listIndex(), 3);
    harness.model.treatments.closeTreatments();
    EXPECT_EQ(main.cboTreatment.text(), "Antib");
    // Closing disables the controls but leaves the panel in view; hiding it is left to the start
    // call below.
    for (const ui::Control* off : std::initializer_list<const ui::Control*>{
             &main.cboTreatment, &main.lstTreatments, &main.cmdPrescribe})
        EXPECT_FALSE(off->enabled()) << off->name();
    EXPECT_TRUE(main.fraTreatment.visible());

    harness.model.treatments.startTreatments(false);
    EXPECT_EQ(main.cboTreatment.text(), "");
    EXPECT_FALSE(main.fraTreatment.visible());
    EXPECT_FALSE(main.lblHelpHeader.visible());
    EXPECT_TRUE(main.cmdPrescribe.enabled());
    // The start clears the typed text but not the selected line, which goes only when the list is
    // rebuilt.
    EXPECT_EQ(main.lstTreatments.listIndex(), 3);
    harness.model.treatments.buildTreatmentList();
    EXPECT_EQ(main.lstTreatments.listIndex(), -1);
    EXPECT_EQ(main.lstTreatments.count(), 5);
}

TEST_F(Treatments, PrescribingWithoutAGivenNameIsRefused) {
    // The name must match exactly: a different case or a trailing blank is refused just like no
    // choice.
    for (const char* text : {"", "Choose Treatment...", "antivirals", "Antivirals "}) {
        // Emptied each round so that prompts() holds only the message for this text.
        t.host.shown.clear();
        main.cboTreatment.setText(text);
        main.cmdPrescribe.click();
        EXPECT_EQ(t.host.prompts(),
                  std::vector<std::string>{"Please choose one of the given treatments"})
            << text;
        EXPECT_TRUE(main.cboTreatment.hasFocus());
    }
    // A refusal leaves no trace: it logs no event and does not count as a prescription.
    EXPECT_TRUE(t.rows("SELECT * FROM [dataEvents]").empty());
    EXPECT_EQ(harness.run.episode.treatmentCount, 0);
}

// A store that fails is a database fault like any other: the general dialog with its Retry, and
// once the fault is gone the prescription's row is stored and its effects stand once.
TEST_F(Treatments, FailedRecordIsRetriedThroughTheGeneralDialogAndThenStored) {
    t.execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON [dataTreatments] "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // Both draws are certain, so the effects can be checked exactly after the retry.
    chances(100, 100);
    const int before = harness.model.health.healthTenths;
    t.host.answers = {ui::Answer::Yes};
    // The trigger is dropped while the dialog is up, so the first insert fails and the one after
    // the Yes answer succeeds.
    t.host.duringMessage = [this](const ui::ScriptedHost::Shown&) {
        t.execute("DROP TRIGGER refuse");
    };
    prescribeFirst();
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "Problems opening table");
    EXPECT_NE(t.host.shown[0].prompt.find("Status was Recording Treatments"), std::string::npos)
        << t.host.shown[0].prompt;
    EXPECT_TRUE(harness.model.health.healPending);
    // One hurt costs 200 tenths; had the retry run the whole prescription again, the loss would be
    // 400 and a second event would be logged.
    EXPECT_EQ(harness.model.health.healthTenths, before - 200);
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents] WHERE [Action] = 'Prescribe'").size(), 1u);
    EXPECT_EQ(prescriptions().size(), 1u);
    EXPECT_EQ(harness.run.episode.treatmentCount, 1);
    EXPECT_FALSE(t.database->isOpen());
}

TEST_F(Treatments, BestTreatmentOfThePatientsDisease) {
    harness.model.patient.currentDisease = 2;  // Clinic's third disease: Antibiotics 80
    // Reads the current disease and stores the index in the patient's own record, so it has to be
    // called again after the disease changes.
    harness.model.treatments.findBestTreatment();
    EXPECT_EQ(harness.model.patient.current().bestTreatmentIndex, 1);
    harness.model.patient.currentDisease = 1;  // Inhaler 75
    harness.model.treatments.findBestTreatment();
    EXPECT_EQ(harness.model.patient.current().bestTreatmentIndex, 2);
}

}  // namespace
}  // namespace orvex
