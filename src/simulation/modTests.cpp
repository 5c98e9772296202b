#include "simulation/modTests.h"

#include <algorithm>

#include "core/convert.h"
#include "database/table_use.h"
#include "run/limits.h"
#include "scenario/scenario_check.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

// The smallest of the three counts keeps a row index within the disease's symptoms, the test
// states and the fixed row limit alike. Until loadTestTimes has sized tests, the result is at most
// 0 and loops over the rows do nothing.
int modTests::rows() const {
    return std::min<int>(
        {disease_.symptomRowCount, static_cast<int>(tests.size()), maxSymptomRows});
}

void modTests::loadTestTimes(const std::string& testLengthSetting) {
    tests.assign(std::max<int>(disease_.symptomRowCount, 0), TestState{});
    std::vector<db::Value> lengths;
    {
        db::TableUse rs(run_.database,
                        "SELECT * FROM [tblTests] WHERE [Setting] = ? ORDER BY rowid", true,
                        "Loading test times", {testLengthSetting});
        for (; !rs->eof(); rs->moveNext()) lengths.push_back(rs->field("Length"));
    }
    const std::string fault = testLengthFault(testLengthSetting, lengths);
    if (!fault.empty()) modDisease::stopForScenario(run_, fault);
    // A row the profile gives no length keeps the length its row shows.
    const TestRows panel = testRows(screens_);
    for (int i = 0; i < rows(); ++i) {
        TestState& test = tests[i];
        test.lengthText = i < static_cast<int>(lengths.size()) ? lengths[i].text()
                                                               : panel.lblTestTime[i].caption();
        test.length = leadingNumber(test.lengthText);
        if (i < static_cast<int>(disease_.symptomNames.size()))
            test.name = disease_.symptomNames[i];
        // Only the lengths are shown at load; the rest of a row is the patient's, shown when
        // the patient's tests are set up.
        panel.lblTestTime[i].setCaption(test.lengthText);
    }
}

void modTests::setupPatientTests() {
    const TestRows panel = testRows(screens_);
    for (int i = 0; i < rows(); ++i) {
        TestState& test = tests[i];
        test.issued = false;
        test.due.wrapped = false;
        test.done = false;
        test.passed = 0;
        test.name = disease_.symptomNames.at(i);
        // No choice of the previous patient stands.
        panel.optTest[i].setValue(false);
        showRow(i);
    }
    for (std::size_t i = std::max(rows(), 0); i < panel.optTest.size(); ++i)
        for (ui::Control* control : std::initializer_list<ui::Control*>{
                 &panel.optTest[i], &panel.lblTestTime[i], &panel.chartETA[i], &panel.lblETA[i],
                 &panel.lblTestResult[i]})
            control->setVisible(false);
    panel.cmdIssue.setEnabled(true);
}

void modTests::closeTestRows() {
    const TestRows panel = testRows(screens_);
    panel.cmdIssue.setEnabled(false);
    for (int i = 0; i < rows(); ++i) panel.optTest[i].setEnabled(false);
}

void modTests::showRow(int i) {
    const TestRows panel = testRows(screens_);
    const TestState& test = tests.at(i);
    panel.lblTestTime[i].setCaption(test.lengthText);
    panel.optTest[i].setCaption(test.name);
    panel.optTest[i].setEnabled(!test.issued);
    panel.chartETA[i].setValues(test.passed, test.length - test.passed);
    panel.lblETA[i].setCaption(test.issued ? modClock::formatClock(test.due.hour, test.due.minute)
                                           : std::string());
    panel.lblTestResult[i].setCaption(test.done ? test.result : std::string());
}

int modTests::selectedRow() {
    const TestRows panel = testRows(screens_);
    // The rows are one group of option buttons: at most one is selected.
    for (int i = 0; i < static_cast<int>(panel.optTest.size()); ++i)
        if (panel.optTest[i].value()) return i;
    return -1;
}

int modTests::chosenRow() {
    const int row = selectedRow();
    return row >= 0 && row < rows() && testRows(screens_).optTest[row].enabled() ? row : -1;
}

void modTests::showMessage(const std::string& text) {
    const TestRows panel = testRows(screens_);
    panel.lblTestMessage.setCaption(text);
    // The message is cleared three seconds after the latest one.
    panel.tmrTestMessage.setEnabled(false);
    panel.tmrTestMessage.setEnabled(true);
}

void modTests::cmdIssue_Click() {
    const TestRows panel = testRows(screens_);
    const int row = chosenRow();
    if (row < 0) {
        showMessage("Please choose one of the available tests first");
    } else {
        // Issue is off before the order is recorded, so that nothing can order a second test
        // while the record is being written.
        panel.optTest[row].setEnabled(false);
        panel.cmdIssue.setEnabled(false);
        issueTest(row);
        showRow(row);
        showMessage(tests[row].name + " test issued");
        // A test of no length has its result at once: the next tick shows a later minute, which
        // a due time of this very minute would not meet before the dial came round again.
        if (testLength(row) == 0) deliverResult(row);
    }
    panel.cmdDiagnosis.setFocus();
}

void modTests::optTest_DblClick(int row) {
    const TestRows panel = testRows(screens_);
    if (panel.optTest.at(row).enabled() && panel.cmdIssue.enabled()) cmdIssue_Click();
}

int modTests::testLength(int row) const {
    return static_cast<int>(roundHalfEven(tests.at(row).length));
}

void modTests::issueTest(int row) {
    const int length = testLength(row);
    TestState& test = tests.at(row);
    test.issued = true;
    test.due = dueAfter(clock_.clockHour, clock_.clockMinute, length);
    test.result = patient_.patientSymptoms.at(row).state;
    const std::string eventId =
        record_.recordEvent("Testing", static_cast<std::int16_t>(run_.episode.testCount + 1),
                            "TestPosition" + std::to_string(row + 1), test.result == "Present");
    test.eventId = eventId;
    recordIssuedTest(eventId, row);
}

void modTests::recordIssuedTest(const std::string& eventId, int row) {
    EpisodeState& episode = run_.episode;
    ++episode.testCount;
    db::TableUse rs(run_.database, "dataGetTests", false,
                    "Recording issued test #" + std::to_string(episode.testCount) +
                        " at position " + std::to_string(row));
    rs->addNew();
    rs->setField("EventID", eventId);
    rs->setField("Subject", run_.currentSubject);
    rs->setField("Trial", run_.trialNumber);
    rs->setField("Number", episode.testCount);
    rs->setField("Position", row + 1);
    rs->setField("Test", tests[row].name);
    rs->setField("Result", tests[row].result);
    rs->update();
}

void modTests::recordResultShown(int row) {
    db::TableUse rs(run_.database,
                    "SELECT * FROM [dataGetTests] WHERE [Subject] = ? AND [Trial] = ? AND "
                    "[EventID] = ?",
                    false, "Recording result of test at position " + std::to_string(row),
                    {run_.currentSubject, run_.trialNumber, tests.at(row).eventId});
    if (rs->eof()) return;
    rs->edit();
    rs->setField("ShownMinutes", clock_.elapsedMinutes);
    rs->setField("ShownUtc", utcText(run_.host.utcNow()));
    rs->update();
}

void modTests::advanceTests() {
    const std::int16_t hour = clock_.clockHour, minute = clock_.clockMinute;
    for (int i = 0; i < rows(); ++i) {
        TestState& test = tests[i];
        if (test.issued && !test.done) {
            ++test.passed;
            showRow(i);
        }
        if (test.due.wrapped && hour == 1 && minute == 0) test.due.wrapped = false;
        if (test.issued && !test.done && isDue(test.due, hour, minute)) deliverResult(i);
    }
}

void modTests::deliverResult(int i) {
    const TestRows panel = testRows(screens_);
    TestState& test = tests.at(i);
    test.done = true;
    showRow(i);
    recordResultShown(i);
    // The tick that ends an episode still delivers its result, but orders nothing more and
    // opens no diagnosis for the episode that is over.
    const bool running = run_.episode.running;
    if (running) panel.cmdIssue.setEnabled(true);
    showMessage(test.name + " test completed, result: " + test.result);
    const bool allOrdered = run_.episode.testCount == rows();
    if (allOrdered) diagnosis_.hideReturnToTests();
    if (running && (allOrdered || screens_.options().chkForce.checked()))
        panel.tmrForceDiagnosisAfterTest.setEnabled(true);
}

std::string modTests::testNamesText() const {
    std::vector<std::string> names;
    for (int i = 0; i < rows(); ++i) names.push_back(tests[i].name);
    return orvex::testNamesText(names);
}

void modTests::tmrTestMessage_Timer() {
    const TestRows panel = testRows(screens_);
    panel.lblTestMessage.setCaption("");
    panel.tmrTestMessage.setEnabled(false);
}

void modTests::tmrForceDiagnosisAfterTest_Timer() {
    testRows(screens_).tmrForceDiagnosisAfterTest.setEnabled(false);
    // An episode may end between the result and this tick.
    if (run_.episode.running) diagnosis_.openDiagnosisScreen();
}

}  // namespace orvex
