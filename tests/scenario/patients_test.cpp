// The patients of a scenario: loading them with the participant's last trial and score, the
// presentation of the next one with its cycle, and the draws of its disease and symptoms.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "scenario_fixture.h"
#include "screens/frmOptions.h"
#include "support/draws.h"

namespace orvex {
namespace {

using testing::ModelRun;
using testing::TestModel;
using Names = std::vector<std::string>;

// Ward: 2 diseases, 3 symptom rows; the patients are given by each test.
std::string ward(const std::string& patients, bool cyclePatients = true) {
    // Each symptom row holds one percentage per disease, in the order of the disease names: Fever
    // comes with 90 in 100 cases of Flu and 10 in 100 of Cold. The base rates add up to 100, so a
    // disease draw here always lands on Flu or Cold.
    return testing::optionsRow("Ward", cyclePatients) +
           testing::vocabulary("Disease", {"Flu", "Cold"}) +
           testing::vocabulary("Symptom", {"Fever", "Cough", "Rash"}) +
           testing::baseRates("Ward", {60, 40}) +
           testing::symptomRows("Ward", {{90, 10}, {50, 50}, {10, 90}}) + patients;
}

// The three names differ, because the cycle tests tell the patients apart by name alone.
std::string threePatients() {
    return testing::patientRow("Ann") + testing::patientRow("Bob") + testing::patientRow("Cy");
}

// Binary mode keeps the line ends exactly as given, which the line-end cases depend on. The stream
// is a temporary, so the file is flushed and closed by the end of the statement and can be read
// right after the call.
void writeFile(TestModel& t, const std::string& name, const std::string& text) {
    std::ofstream(t.folder.patientsFolder() / name, std::ios::binary) << text;
}

TEST(LoadPatients, FillsARecordPerRowInTableOrder) {
    // The insert names no columns, so the values have to follow the column order of the table:
    // name, age, sex, height, weight, health, picture, intro. The rows mix NULL and the empty
    // string on purpose.
    TestModel t(ward("INSERT INTO [tblPatients] VALUES "
                     "('Margaret Ellis', 67, 0, 64, 142, 70, 'ellis.png', 'ellis.txt'), "
                     "('Dan Moss', 34, NULL, 71, 183, 80, 'dan.png', ''), "
                     "('Eli Park', 20, 1, 60, 100, 90, 'eli.png', NULL);")
                    .c_str());
    testing::enterScenario(t, "jo", "Ward", 0, true);
    const modPatient& patient = t.harness->model.patient;
    // The count is a field of its own beside the vector, so both are checked; code that fills the
    // records by hand has to set both.
    ASSERT_EQ(patient.patientCount, 3);
    ASSERT_EQ(patient.patients.size(), 3u);
    const PatientRecord& ellis = patient.patients[0];
    EXPECT_EQ(ellis.name, "Margaret Ellis");
    EXPECT_EQ(ellis.age, 67);
    EXPECT_FALSE(ellis.male);
    EXPECT_EQ(ellis.height, 64);
    EXPECT_EQ(ellis.weight, 142);
    EXPECT_EQ(ellis.health, 70);
    EXPECT_EQ(ellis.picture, "ellis.png");
    EXPECT_EQ(ellis.intro, "ellis.txt");
    // Diagnosis and status have no column in the row above; these are the values a record starts
    // with before its patient is presented.
    EXPECT_EQ(ellis.diagnosis, "None");
    EXPECT_EQ(ellis.status, "Untreated");
    EXPECT_FALSE(patient.patients[1].male);  // empty counts as female
    // An empty string and a NULL intro both end up as the empty string, so later code need not
    // tell them apart.
    EXPECT_EQ(patient.patients[1].intro, "");
    EXPECT_TRUE(patient.patients[2].male);
    EXPECT_EQ(patient.patients[2].intro, "");
    EXPECT_EQ(patient.patientsPresented, 0);
    EXPECT_FALSE(t.database->isOpen());
}

// Trials are numbered per participant across all settings. Of jo's trials 3, 7 and 5 the highest
// counts, although 7 belongs to Clinic and is not the row entered last; its score of 850 comes
// with it. Trial 9 of the other participant must not be picked up.
TEST(LoadPatients, AReturningParticipantContinuesFromTheLastTrialAndScore) {
    TestModel t((ward(threePatients()) +
                 "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES "
                 "('jo', 'Ward', 3, 100), ('jo', 'Clinic', 7, 850), ('jo', 'Ward', 5, 400), "
                 "('other', 'Ward', 9, 5);")
                    .c_str());
    testing::enterScenario(t, "jo", "Ward", 0, false);
    EXPECT_EQ(t.harness->run.trialNumber, 7);
    EXPECT_EQ(t.harness->options().txtInitScore.text(), "850");
    // Loading leaves the number at the last finished trial; presenting a patient is what moves it
    // on, here from 7 to 8.
    t.harness->model.patient.presentNextPatient();
    EXPECT_EQ(t.harness->run.trialNumber, 8);
}

TEST(LoadPatients, ANewParticipantStartsFromTrialZeroAndTheScenarioScore) {
    TestModel t((ward(threePatients()) +
                 "INSERT INTO [dataTrial] ([Subject], [Trial], [Score]) VALUES ('other', 9, 5);")
                    .c_str());
    // Leftovers of an earlier run, set before entering so that the zeros below can only come from
    // loading the scenario.
    t.harness->run.trialNumber = 4;
    t.harness->run.currentScore = 123;
    testing::enterScenario(t, "jo", "Ward", 0, true);
    EXPECT_EQ(t.harness->run.trialNumber, 0);
    EXPECT_EQ(t.harness->run.currentScore, 0);
    EXPECT_EQ(t.harness->options().txtInitScore.text(), "2000");  // InitScore of the scenario
}

TEST(PresentNextPatient, ShowsThePatientsDataPictureAndDescription) {
    // Heights are stored in inches and shown as feet and inches: 70 is 5 * 12 + 10, so 5'10". A
    // height of 72 must carry over to 6'0" rather than 5'12", and one below a foot still shows its
    // 0 feet.
    struct Case {
        int height;
        const char* heightText;
        bool male;
    };
    const Case cases[] = {
        {70, "5'10\"", true},
        {72, "6'0\"", false},
        {11, "0'11\"", true},
        {60, "5'0\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // A new model for each case keeps the presented count and the trial number at 1 below,
        // whatever the number of cases before it.
        TestModel t(
            ward(testing::patientRow("Ann Example", c.height, 160, "ann.png", "ann.txt", c.male))
                .c_str());
        // The file has to be there before the patient is presented. Its lines end in a bare line
        // feed, while the text box is expected to hold carriage return and line feed.
        writeFile(t, "ann.txt", "Feverish since Monday.\nA dry cough at night.\n");
        testing::enterScenario(t, "jo", "Ward", 0, true);
        t.harness->model.patient.presentNextPatient();
        frmOrvex& main = t.harness->main();
        EXPECT_EQ(main.lblPatientName.caption(), "Ann Example");
        EXPECT_EQ(main.lblAge.caption(), "40");
        EXPECT_EQ(main.lblGender.caption(), c.male ? "Male" : "Female");
        EXPECT_EQ(main.lblHeight.caption(), c.heightText);
        EXPECT_EQ(main.lblWeight.caption(), "160 lbs");
        EXPECT_EQ(main.txtIntro.text(), "Feverish since Monday.\r\nA dry cough at night.\r\n");
        // This test writes no ann.png: the element is handed the full path, whether or not a
        // picture is there.
        EXPECT_EQ(main.imgPatient.picture(), (t.folder.patientsFolder() / "ann.png").string());
        EXPECT_EQ(t.harness->model.patient.current().status, "Under Surveillance");
        EXPECT_EQ(t.harness->model.patient.patientsPresented, 1);
        EXPECT_EQ(t.harness->run.trialNumber, 1);
    }
}

// The text is rebuilt line by line rather than copied. A carriage return already in the file is
// not doubled, a last line without an end gets one, blank lines stay, and an empty file has no
// line and so gives no text at all. A name that cannot be read gives the empty string instead of
// an error.
TEST(ReadPatientText, EveryLineEndsInCarriageReturnAndLineFeed) {
    TestModel t;
    // A folder that bears a file's name exists but has no text to read, which sets this case apart
    // from a missing file.
    std::filesystem::create_directory(t.folder.patientsFolder() / "folder.txt");
    writeFile(t, "unix.txt", "first\nsecond\n");
    writeFile(t, "dos.txt", "first\r\nsecond");
    writeFile(t, "blank.txt", "one\n\nthree\n");
    writeFile(t, "empty.txt", "");
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"unix.txt", "first\r\nsecond\r\n"},
        {"dos.txt", "first\r\nsecond\r\n"},
        {"blank.txt", "one\r\n\r\nthree\r\n"},
        {"empty.txt", ""},
        {"missing.txt", ""},
        {"folder.txt", ""},     // there, but no file that can be read
        {"../orvex.conf", ""},  // names lead into Patients/ only
        {"/etc/hostname", ""},
        {"..", ""},
    };
    // Gives the configuration file some content before the cases run, so that an empty result for
    // it means the name was turned away and not that there was nothing to read.
    testing::writePrivateFile(t.folder.configFile(), "[database]\npassword = secret\n");
    for (const Case& c : cases)
        EXPECT_EQ(t.harness->model.patient.readPatientText(c.file), c.text) << c.file;
}

TEST(PresentNextPatient, AMissingDescriptionOrPictureLeavesItsElementEmptyAndGoesOn) {
    struct Case {
        const char* picture;
        const char* intro;
    };
    const Case cases[] = {{"gone.png", "gone.txt"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intro);
        TestModel t(ward(testing::patientRow("Ann", 70, 160, c.picture, c.intro)).c_str());
        testing::enterScenario(t, "jo", "Ward", 0, true);
        frmOrvex& main = t.harness->main();
        // Without this older text the check below would also pass if the presentation left the box
        // alone; it has to clear it.
        main.txtIntro.setText("the previous patient's description");
        t.harness->model.patient.presentNextPatient();
        EXPECT_EQ(main.txtIntro.text(), "");
        // The view shows nothing for a picture file it cannot load.
        EXPECT_EQ(main.imgPatient.picture(),
                  *c.picture ? (t.folder.patientsFolder() / c.picture).string() : "");
        EXPECT_EQ(main.lblPatientName.caption(), "Ann");
        // The missing files must not cut the presentation short: the disease and the symptoms are
        // still drawn, the trial number still moves on and no message comes up.
        EXPECT_FALSE(t.harness->model.patient.current().disease.empty());
        EXPECT_EQ(t.harness->model.patient.patientSymptoms.size(), 3u);
        EXPECT_EQ(t.harness->run.trialNumber, 1);
        EXPECT_TRUE(t.host.shown.empty());
    }
}

// Presents one patient and ends its episode as another part of the system would.
std::string presentAndEnd(TestModel& t) {
    // The status is set directly, so nothing is recorded for the trial. A patient that is no
    // longer Untreated is not drawn again in this cycle. The name is read last, as current() stays
    // on the presented patient until the next presentation.
    t.harness->model.patient.presentNextPatient();
    t.harness->model.patient.current().status = "Dead";
    return t.harness->model.patient.current().name;
}

// The order within a cycle is random, so the names go into a set: three presentations fill it with
// three names only if no patient came twice. Trial numbers run on over the cycles, 3 * 3 = 9.
TEST(PresentNextPatient, EachPatientOnceACycleThenANewCycleWithoutAQuestion) {
    TestModel t(ward(threePatients()).c_str());
    testing::enterScenario(t, "jo", "Ward", 0, true);
    for (int cycle = 0; cycle < 3; ++cycle) {
        std::set<std::string> shown;
        for (int i = 0; i < 3; ++i) shown.insert(presentAndEnd(t));
        EXPECT_EQ(shown, (std::set<std::string>{"Ann", "Bob", "Cy"})) << "cycle " << cycle;
    }
    EXPECT_TRUE(t.host.shown.empty());
    EXPECT_EQ(t.harness->run.trialNumber, 9);
}

TEST(PresentNextPatient, WithCyclingOffTheModeratorDecidesOnANewCycle) {
    for (ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
        TestModel t(ward(threePatients(), false).c_str());
        testing::enterScenario(t, "jo", "Ward", 0, true);
        // Using up the three patients raises no question yet; it comes with the fourth
        // presentation.
        for (int i = 0; i < 3; ++i) presentAndEnd(t);
        ASSERT_TRUE(t.host.shown.empty());
        // The answer has to be queued before the call, because the question is asked in the middle
        // of the presentation.
        t.host.answers.push_back(answer);
        if (answer == ui::Answer::No) {
            // No leaves through an exception, before the trial number is raised, so it stays at
            // the 3 trials presented.
            EXPECT_THROW(t.harness->model.patient.presentNextPatient(), ui::ProgramEnded);
            EXPECT_EQ(t.harness->run.trialNumber, 3);
        } else {
            t.harness->model.patient.presentNextPatient();
            EXPECT_EQ(t.harness->model.patient.patientsPresented, 1);
            // Yes sets the whole list back to Untreated and then presents one patient, which
            // leaves 3 - 1 = 2 and restarts the presented count at 1. The trial number goes on to
            // 4.
            int untreated = 0;
            for (const PatientRecord& p : t.harness->model.patient.patients)
                untreated += p.status == "Untreated";
            EXPECT_EQ(untreated, 2);
            EXPECT_EQ(t.harness->model.patient.current().status, "Under Surveillance");
            EXPECT_EQ(t.harness->run.trialNumber, 4);
        }
        ASSERT_EQ(t.host.shown.size(), 1u);
        EXPECT_EQ(t.host.shown[0].title, "All Patients Diagnosed");
        EXPECT_EQ(t.host.shown[0].prompt,
                  "Please alert moderator to click Yes to cycle again or No to quit");
        EXPECT_EQ(t.host.shown[0].buttons, ui::Buttons::YesNo);
    }
}

TEST(PresentNextPatient, AfterFiftyMissedDrawsTakesOneOfThePatientsLeft) {
    // Forty patients, one left untreated: fifty draws miss it about one time in four.
    std::string patients;
    for (int i = 1; i <= 40; ++i) patients += testing::patientRow("P" + std::to_string(i));
    TestModel t(ward(patients).c_str());
    testing::enterScenario(t, "jo", "Ward", 0, true);
    modPatient& patient = t.harness->model.patient;
    // Builds the end of a cycle by hand. The count must agree with the statuses: at 39 of 40 the
    // cycle is not over, so the presentation looks for the remaining patient instead of starting a
    // new cycle.
    for (PatientRecord& p : patient.patients) p.status = "Dead";
    patient.patients[17].status = "Untreated";
    patient.patientsPresented = 39;
    // Seeded right before the presentation, since a random draw in between would shift the
    // sequence and the misses would no longer be certain.
    testing::seedForMisses(t.random, 40, 17);
    patient.presentNextPatient();
    EXPECT_TRUE(t.host.shown.empty());
    EXPECT_EQ(patient.currentPatient, 17);
    EXPECT_EQ(patient.patients[17].status, "Under Surveillance");
    // Indices start at 0 and the names at P1, so index 17 is P18.
    EXPECT_EQ(t.harness->main().lblPatientName.caption(), "P18");
    EXPECT_NE(patient.patients[17].disease, "");
    EXPECT_EQ(patient.patientsPresented, 40);
    EXPECT_EQ(t.harness->run.trialNumber, 1);
}

TEST(PresentNextPatient, WithNoPatientLeftUntreatedTheEpisodeStillGetsATrialOfItsOwn) {
    TestModel t(ward(threePatients()).c_str());
    testing::enterScenario(t, "jo", "Ward", 0, true);
    modPatient& patient = t.harness->model.patient;
    modAppRecord& record = t.harness->model.record;
    // A complete first episode in its usual order: present, record the start, set the outcome,
    // record the end. Its row is kept to compare with later.
    patient.presentNextPatient();
    record.recordTrialStart();
    patient.setOutcome("Dead");
    record.recordTrialEnd(t.harness->model.display.feedback);
    const auto first = t.rows("SELECT * FROM [dataTrial]");
    ASSERT_EQ(first.size(), 1u);
    const std::string firstDisease = patient.current().disease;

    // Statuses out of step with the count of the cycle: no draw can find an untreated patient.
    for (PatientRecord& p : patient.patients) p.status = "Dead";
    // One of three patients has been presented, so the cycle does not count as finished and is not
    // restarted; the search finds no one and reports it.
    patient.presentNextPatient();
    ASSERT_EQ(t.host.prompts(), (Names{"Could not retrieve patient info"}));
    // The failed presentation does not count towards the cycle, yet the trial number moves on. If
    // it stayed at 1, the second episode would share its number with the first one's row.
    EXPECT_EQ(patient.patientsPresented, 1);
    EXPECT_EQ(patient.current().disease, firstDisease);  // no disease drawn
    EXPECT_EQ(t.harness->run.trialNumber, 2);
    record.recordTrialStart();
    patient.setOutcome("Time End");
    record.recordTrialEnd(t.harness->model.display.feedback);

    // Ordering by rowid returns the rows as they were inserted, so index 0 is the first episode.
    const auto rows = t.rows("SELECT * FROM [dataTrial] ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], first[0]);  // the earlier episode's row is untouched
    EXPECT_EQ(rows[1].at("Trial").integer(), 2);
    EXPECT_EQ(rows[1].at("PatientID"), rows[0].at("PatientID"));  // the patient on screen
    EXPECT_EQ(rows[1].at("Result").text(), "Time End");
}

// With an empty patient table current() still has to give a record to work on, since the status,
// the diagnosis and the outcome of the episode are kept there.
TEST(PresentNextPatient, WithoutPatientsTheEpisodeHasTestsOnly) {
    TestModel t(ward("").c_str());
    testing::enterScenario(t, "jo", "Ward", 0, true);
    ModelRun& m = *t.harness;
    m.model.patient.presentNextPatient();
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "No patient information available");
    EXPECT_EQ(t.host.shown[0].prompt, "conduct tests only");
    // Symptoms are drawn without a patient too, one entry per symptom row of the scenario, so that
    // there is something to test for.
    EXPECT_EQ(m.model.patient.patientSymptoms.size(), 3u);
    EXPECT_EQ(m.run.trialNumber, 1);

    // The rest of the episode works on it as on a patient: health, the rows, the outcome.
    m.model.health.setupPatientHealth();
    // Taken after the setup, so the comparison covers only the 200 steps. None of them may change
    // the health or end the episode.
    const std::int16_t health = m.model.health.healthTenths;
    for (int i = 0; i < 200; ++i) m.model.health.healthStep();
    EXPECT_EQ(m.model.health.healthTenths, health);  // no one whose health could drift
    EXPECT_EQ(m.endings, 0);
    m.model.record.recordTrialStart();
    m.model.patient.setOutcome("Diagnosed Right");
    m.model.record.recordTrialEnd(m.model.display.feedback);
    const auto rows = t.rows("SELECT * FROM [dataTrial]");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("PatientID").integer(), 0);  // no patient
    // The recorded disease is the name at the drawn index, which shows that a disease was drawn
    // although no patient exists.
    EXPECT_EQ(rows[0].at("Disease").text(),
              m.model.disease.diseaseNames.at(m.model.patient.currentDisease));
    EXPECT_EQ(rows[0].at("Result").text(), "Diagnosed Right");
    EXPECT_EQ(rows[0].at("Saved").integer(), 1);

    // The next episode starts afresh.
    m.model.patient.presentNextPatient();
    // The outcome of the last episode was stored in this same record, so presenting must reset its
    // status and diagnosis.
    EXPECT_EQ(m.model.patient.current().status, "Under Surveillance");
    EXPECT_EQ(m.model.patient.current().diagnosis, "None");
    EXPECT_EQ(m.run.trialNumber, 2);
}

// One patient, the given base rates over three diseases and one symptom row.
void fillDraws(TestModel& t, std::vector<std::int16_t> rates,
               std::vector<std::vector<std::int16_t>> rows) {
    // Fills the model's fields directly, without a database. Index 0 is the only base rate row.
    // The rates may cover fewer than the three diseases, and there may be up to four symptom rows,
    // as only four symptom names are given.
    modDisease& disease = t.harness->model.disease;
    t.harness->run.settingIndex = 0;
    disease.baseRateRows = {{"Ward", static_cast<std::int16_t>(rates.size()), rates}};
    disease.diseaseNames = {"Flu", "Cold", "Measles"};
    disease.diseaseCount = 3;
    disease.symptomNames = {"Fever", "Cough", "Rash", "Ache"};
    disease.symptomRows.clear();
    for (auto& row : rows)
        disease.symptomRows.push_back({false, static_cast<std::int16_t>(row.size()), row});
    // The row count is kept apart from the vector and must match it, as the draws and the patterns
    // go by the number of rows.
    disease.symptomRowCount = static_cast<std::int16_t>(rows.size());
    // One blank record is enough for the draws, which store the name of the disease in the current
    // patient.
    t.harness->model.patient.patients = {PatientRecord{}};
    t.harness->model.patient.patientCount = 1;
}

TEST(DrawDisease, RatesThatCannotReachTheDrawKeepThePreviousDisease) {
    struct Case {
        std::vector<std::int16_t> rates;
        std::int16_t previous, drawn;
    };
    // Rates are added up until they reach the draw. With 0, 100, 0 the sum is 0 after the first
    // disease and 100 after the second, so the second is always taken. With zeros only, no sum
    // reaches a draw and the previous disease stays. In the other cases previous and drawn differ,
    // so a disease merely kept would show.
    const Case cases[] = {
        {{100, 0, 0}, 2, 0},
        {{0, 0, 100}, 0, 2},
        {{0, 100, 0}, 2, 1},
        {{0, 0, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        TestModel t;
        fillDraws(t, c.rates, {{50, 50, 50}});
        modPatient& patient = t.harness->model.patient;
        for (int draw = 0; draw < 200; ++draw) {
            // Set again before each draw, because the draw overwrites it; otherwise from the
            // second round on the previous disease would already be the expected one.
            patient.currentDisease = c.previous;
            patient.drawDisease();
            ASSERT_EQ(patient.currentDisease, c.drawn) << "previous " << c.previous;
            ASSERT_EQ(patient.current().disease, t.harness->model.disease.diseaseNames[c.drawn]);
        }
    }
}

TEST(DrawSymptoms, CertainProbabilitiesGiveThePatternFirstRowHighest) {
    struct Case {
        std::int16_t disease, symptomCount, pattern;
        const char* text;
    };
    // Probabilities of 0 and 100 take chance out of the draw. Disease 0 has rows 1 and 3 present:
    // 1010 in binary, 8 + 2 = 10. Disease 1 has rows 2 and 4: 0101, 4 + 1 = 5. The text is padded
    // with zeros to the symptom count, so a count of 5 gives 01010, while a count of 2 still shows
    // all four rows.
    const Case cases[] = {
        {0, 4, 10, "1010"},
        {0, 5, 10, "01010"},
        {1, 4, 5, "0101"},
        {1, 2, 5, "0101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestModel t;
        fillDraws(t, {50, 50}, {{100, 0}, {0, 100}, {100, 0}, {0, 100}});
        t.harness->model.disease.symptomCount = c.symptomCount;
        modPatient& patient = t.harness->model.patient;
        patient.currentDisease = c.disease;
        patient.drawSymptoms();
        EXPECT_EQ(patient.symptomPattern, c.pattern);
        EXPECT_EQ(patient.symptomPatternText(), c.text);
        // A count below the rows is raised to them.
        ASSERT_EQ(patient.patientSymptoms.size(), std::max<std::size_t>(c.symptomCount, 4));
        for (int s = 0; s < 4; ++s) {
            const SymptomEntry& entry = patient.patientSymptoms[s];
            // Row 0 sits in the highest of four bits. For pattern 10, row 0 reads 10 >> 3 = 1,
            // present, and row 1 reads (10 >> 2) & 1 = 0, absent.
            bool present = (c.pattern >> (3 - s)) & 1;
            EXPECT_EQ(entry.name, t.harness->model.disease.symptomNames[s]);
            EXPECT_EQ(entry.index, s);
            EXPECT_EQ(entry.present, present);
            EXPECT_EQ(entry.state, present ? "Present" : "Absent");
        }
    }
}

TEST(SymptomPatternText, NoPresentSymptomGivesOnlyZeros) {
    TestModel t;
    // The width of the text comes from the symptom count, as a pattern of 0 has no digits of its
    // own to show it.
    t.harness->model.disease.symptomCount = 6;
    t.harness->model.patient.symptomPattern = 0;
    EXPECT_EQ(t.harness->model.patient.symptomPatternText(), "000000");
}

TEST(RadixText, DigitsInBasesTwoToThirtySix) {
    struct Case {
        double value;
        int base;
        const char* text;
    };
    // Digits above 9 are capital letters, up to Z for 35. The value is rounded to a whole number
    // first, 9.5 to 10 and 9.4 to 9. 32767 is the largest signed 16-bit value, fifteen ones. A
    // base outside 2 to 36 gives the empty string.
    const Case cases[] = {
        {0, 2, "0"},     {10, 2, "1010"}, {1, 2, "1"},
        {255, 16, "FF"}, {35, 36, "Z"},   {36, 36, "10"},
        {9.5, 10, "10"}, {9.4, 10, "9"},  {32767, 2, "111111111111111"},
        {10, 1, ""},     {10, 37, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modPatient::radixText(c.value, c.base), c.text) << c.value << " base " << c.base;
}

TEST(DemoContent, EveryPatientHasAPictureAndADescription) {
    TestModel t;
    auto rows = t.rows("SELECT [Picture], [Intro] FROM [tblPatients]");
    // Stops the test on a short or empty table, where the loop below would otherwise pass with
    // little or nothing checked.
    ASSERT_GE(rows.size(), 8u);
    const auto folder = std::filesystem::path(ORVEX_SOURCE_DIR) / "content" / "Patients";
    std::set<std::string> pictures;
    for (auto& row : rows) {
        std::string picture = row["Picture"].text(), intro = row["Intro"].text();
        SCOPED_TRACE(picture + " " + intro);
        pictures.insert(picture);
        std::ifstream png(folder / picture, std::ios::binary);
        // Zeroed first, so a missing or short file leaves bytes that cannot match the PNG
        // signature. The length of 8 is given below because the buffer has no terminating zero.
        char signature[8] = {};
        png.read(signature, sizeof signature);
        EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
        std::ifstream text(folder / intro);
        // The extra parentheses around the first argument are needed: without them this line would
        // declare a function instead of reading the file.
        std::string paragraph((std::istreambuf_iterator<char>(text)),
                              std::istreambuf_iterator<char>());
        // A description that cannot be opened reads as empty, so this check catches a missing file
        // as well as a short text.
        EXPECT_GT(paragraph.size(), 200u);
    }
    EXPECT_EQ(pictures.size(), rows.size());  // a face of their own for each
}

}  // namespace
}  // namespace orvex
