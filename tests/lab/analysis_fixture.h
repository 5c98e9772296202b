// A small recorded study for the analysis tests, on the demo's Clinic.
#pragma once

#include "lab_study.h"

namespace orvex::testing {

// ann's trial 1 of the Clinic: the patient has the second disease (Cold) and the symptoms of rows
// 1, 2 and 5. Tests of rows 1 (shown at minute 30), 3 (shown at 90, the minute of the second
// commit), 2 (of no length, ordered in minute 90 just after that commit, shown at once) and 5
// (ordered at 95, never shown); commits at minutes 60 and 90.
inline void recordFixture(LabStudy& s) {
    s.execute(
        "INSERT INTO [SubjectSettings] VALUES ('ann', 'Clinic', 'Flu,Cold,Angina,Asthma', "
        "'Cough,Fever,Rash,Ache,Sneeze,Itch,A,B,C,D'), ('bo', 'Clinic', "
        "'Cold,Flu,Angina,Asthma', 'Cough,Fever,Rash,Ache,Sneeze,Itch,A,B,C,D')");
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [TestResults], [Disease], "
        "[Score]) VALUES ('ann', 'Clinic', 1, '0000110010', 'Cold', 2010), "
        "('ann', 'Clinic', 2, '0000000000', 'Flu', 2020), "
        "('bo', 'Clinic', 1, '0000000000', 'Flu', 2000)");
    s.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action], [ActionNum], [Input], "
        "[SimMinutes]) VALUES "
        "('ann01_001', 'ann', 1, 'Testing', 1, 'TestPosition1', 0), "
        "('ann01_002', 'ann', 1, 'Testing', 2, 'TestPosition3', 40), "
        "('ann01_003', 'ann', 1, 'Diagnose', 1, 'HypothesisPosition01', 60), "
        "('ann01_004', 'ann', 1, 'Diagnose', 2, 'HypothesisPosition01', 90), "
        "('ann01_005', 'ann', 1, 'Testing', 3, 'TestPosition2', 90), "
        "('ann01_006', 'ann', 1, 'Testing', 4, 'TestPosition5', 95), "
        // Trial 2 was recorded before events carried their minute.
        "('ann02_001', 'ann', 2, 'Testing', 1, 'TestPosition1', NULL), "
        "('ann02_002', 'ann', 2, 'Diagnose', 1, 'HypothesisPosition01', NULL)");
    s.execute(
        "INSERT INTO [dataGetTests] ([EventID], [Subject], [Trial], [Number], [Position], "
        "[Result], [ShownMinutes]) VALUES "
        "('ann01_001', 'ann', 1, 1, 1, 'Present', 30), "
        "('ann01_002', 'ann', 1, 2, 3, 'Absent', 90), "
        "('ann01_005', 'ann', 1, 3, 2, 'Present', 90), "
        "('ann01_006', 'ann', 1, 4, 5, 'Present', NULL), "
        "('ann02_001', 'ann', 2, 1, 1, 'Absent', NULL)");
    s.execute(
        "INSERT INTO [dataHypotheses] ([EventID], [Subject], [Trial], [Number], [Order], [Total], "
        "[Guess], [Belief]) VALUES "
        "('ann01_003', 'ann', 1, 1, 1, 2, 'Flu', 70), "
        "('ann01_003', 'ann', 1, 1, 2, 2, 'Cold', 30), "
        "('ann01_004', 'ann', 1, 2, 1, 2, 'Cold', 60), "
        "('ann01_004', 'ann', 1, 2, 2, 2, 'Angina', 40), "
        "('ann02_002', 'ann', 2, 1, 1, 1, 'Flu', 100)");
}

}  // namespace orvex::testing
