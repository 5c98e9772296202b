// The tests: one per symptom row, ordered one at a time, each taking its length in simulated
// minutes before its result ("Present" or "Absent") shows; every order is logged and stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/modAppRecord.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"
#include "simulation/modClock.h"
#include "simulation/test_rows.h"

namespace orvex {

struct TestState {
    // The row as the episode's tests were loaded: the symptom it tests, and its length as the
    // scenario gives it (the text its row shows) and in simulated minutes.
    std::string name;
    std::string lengthText;
    double length = 0;

    bool issued = false;
    bool done = false;
    // The row's chart: simulated minutes since the order (the rest of its length is left).
    int passed = 0;
    TestDue due;          // clock time of the result; `wrapped` until the dial has passed 12
    std::string result;   // "Present" or "Absent", taken when the test is ordered
    std::string eventId;  // of the Testing event, which keys the test's row
};

class modTests {
public:
    // A delivered result can force the diagnosis screen open.
    modTests(Run& run, Screens& screens, const modDisease& disease, const modPatient& patient,
             const modClock& clock, modAppRecord& record, DiagnosisScreen& diagnosis)
        : run_(run), screens_(screens), disease_(disease), patient_(patient), clock_(clock),
          record_(record), diagnosis_(diagnosis) {}

    std::vector<TestState> tests;

    // The lengths of the tests from the rows of tblTests of that test-length scenario, shown in
    // the test rows.
    void loadTestTimes(const std::string& testLengthSetting);
    // Names the rows after the patient's symptoms and readies them for ordering; the rows the
    // scenario does not use are hidden.
    void setupPatientTests();
    // The episode is over: no row and no Issue takes an order.
    void closeTestRows();

    // Issue (the button, or a double click on an available test).
    void cmdIssue_Click();
    void optTest_DblClick(int row);
    void issueTest(int row);
    void recordIssuedTest(const std::string& eventId, int row);
    // Stores on the test's row the clock's minutes and the moment its result was shown.
    void recordResultShown(int row);

    // On every clock tick, after the clock and the monitor's hourly step.
    void advanceTests();
    // The names of the tests, each followed by a line break, as the feedback lists them.
    std::string testNamesText() const;

    void tmrTestMessage_Timer();
    void tmrForceDiagnosisAfterTest_Timer();

    // The row the participant's selection stands on, whether or not it takes an order (a row
    // already ordered stays selected), or -1. Issue's timeline entry holds this raw selection:
    // replay selects that row again and presses Issue, and the order then goes by chosenRow on
    // the replayed rows, as it went for the participant.
    int selectedRow();

private:
    int rows() const;
    // The one place the state of the tests reaches their rows, and the one place the rows are
    // read back (through selectedRow): the row chosen for an order, the selected row when it
    // takes one, or -1.
    void showRow(int row);
    int chosenRow();
    // The length of row's test in whole simulated minutes, halves to even.
    int testLength(int row) const;
    // Shows the result of row's ordered test and frees Issue.
    void deliverResult(int row);
    void showMessage(const std::string& text);

    Run& run_;
    Screens& screens_;
    const modDisease& disease_;
    const modPatient& patient_;
    const modClock& clock_;
    modAppRecord& record_;
    DiagnosisScreen& diagnosis_;
};

}  // namespace orvex
