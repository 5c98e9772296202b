-- The experiment database: scenario content, options per scenario, participants and every
-- record of the experiment. Yes/No fields hold 1 or 0; dates are 'YYYY-MM-DD' texts.
-- Participants' names are looked up through casefold() (registered by the program on every
-- connection), so the look-ups ignore letter case in every script and still use an index; one
-- participant has one registration and one set of term orders per scenario (unique indexes).
-- A file made by an earlier version is brought to this schema by the upgrade steps of
-- schema_upgrade.cpp; the two must agree (a test compares them).

CREATE TABLE [tblAppDefault] (
    [Setting] TEXT PRIMARY KEY, [TestLengthSetting] TEXT,
    [Time] INTEGER, [SimRate] INTEGER, [StartHour] INTEGER, [StartMin] INTEGER,
    [InitScore] REAL, [TestBuffer] REAL, [BeliefBuffer] REAL, [TestCost] REAL,
    [MaxBeliefCost] REAL, [HealAward] REAL,
    [CyclePatients] BOOLEAN, [ShowOptions] BOOLEAN, [DiagnoseAfterTests] BOOLEAN,
    [TimeStopDiagnosis] BOOLEAN, [DiagnoseAllDiseases] BOOLEAN, [YokeBeliefMeters] BOOLEAN,
    [Normalize] BOOLEAN, [InitToBaseRates] BOOLEAN, [ViewBaseRates] BOOLEAN,
    [ViewSymptomDisease] BOOLEAN, [ViewTreatmentDisease] BOOLEAN, [DoTreatments] BOOLEAN,
    [TreatmentProperty] INTEGER,
    [FeedbackSymptomsP] BOOLEAN, [FeedbackTestsResults] BOOLEAN, [FeedbackDiseaseP] BOOLEAN,
    [UseNormalizeScore] BOOLEAN, [ShowNormalize] BOOLEAN, [BestTreatment] BOOLEAN
);

CREATE TABLE [SubjectInfo] (
    [Subject] TEXT, [Major] TEXT, [Gender] TEXT, [Age] TEXT, [Date] DATE, [Time] TEXT,
    [History] TEXT
);
CREATE UNIQUE INDEX [SubjectInfoByFoldedName] ON [SubjectInfo] (casefold([Subject]));

-- Participants marked as pilots (orvex-lab pilot): their rows stay, an export can leave them out.
CREATE TABLE [SubjectPilots] ([Subject] TEXT, [MarkedUtc] TEXT);
CREATE UNIQUE INDEX [SubjectPilotsByFoldedName] ON [SubjectPilots] (casefold([Subject]));

CREATE TABLE [tblVocabulary] ([Type] TEXT, [Term] TEXT);
CREATE INDEX [tblVocabularyByType] ON [tblVocabulary] ([Type]);

CREATE TABLE [SubjectSettings] (
    [Subject] TEXT, [Setting] TEXT, [DiseaseOrder] TEXT, [TestOrder] TEXT
);
CREATE UNIQUE INDEX [SubjectSettingsByFoldedSubject] ON [SubjectSettings] (casefold([Subject]), [Setting]);

CREATE TABLE [tblBaseRates] (
    [Setting] TEXT, [Count] INTEGER,
    [D1] INTEGER, [D2] INTEGER, [D3] INTEGER, [D4] INTEGER, [D5] INTEGER, [D6] INTEGER
);
CREATE INDEX [tblBaseRatesBySetting] ON [tblBaseRates] ([Setting]);

CREATE TABLE [tblDiseaseSymptom] (
    [Setting] TEXT, [InitVisible] BOOLEAN, [Count] INTEGER,
    [D1] INTEGER, [D2] INTEGER, [D3] INTEGER, [D4] INTEGER, [D5] INTEGER, [D6] INTEGER
);
CREATE INDEX [tblDiseaseSymptomBySetting] ON [tblDiseaseSymptom] ([Setting]);

CREATE TABLE [tblPatients] (
    [Name] TEXT, [Age] INTEGER, [Male?] BOOLEAN, [Height] INTEGER, [Weight] INTEGER,
    [Health] INTEGER, [Picture] TEXT, [Intro] TEXT
);

CREATE TABLE [tblTests] ([Setting] TEXT, [Length] REAL);
CREATE INDEX [tblTestsBySetting] ON [tblTests] ([Setting]);

CREATE TABLE [dataGetTests] (
    [EventID] TEXT, [Number] INTEGER, [Position] INTEGER, [Test] TEXT, [Result] TEXT,
    [Subject] TEXT, [Trial] INTEGER, [ShownMinutes] INTEGER, [ShownUtc] TEXT
);

CREATE TABLE [tblTreatments] (
    [Setting] TEXT, [Type] TEXT,
    [D1+] INTEGER, [D2+] INTEGER, [D3+] INTEGER, [D4+] INTEGER, [D5+] INTEGER, [D6+] INTEGER,
    [D1-] INTEGER, [D2-] INTEGER, [D3-] INTEGER, [D4-] INTEGER, [D5-] INTEGER, [D6-] INTEGER
);
CREATE INDEX [tblTreatmentsBySetting] ON [tblTreatments] ([Setting]);

CREATE TABLE [dataTreatments] (
    [EventID] TEXT, [Number] INTEGER, [Treatment] TEXT, [Help] INTEGER, [Heal] REAL,
    [Hurt] INTEGER, [Harm] REAL, [Subject] TEXT, [Trial] INTEGER
);

CREATE TABLE [dataGetSymptoms] (
    [EventID] TEXT, [ListItem] TEXT, [FromIntro] BOOLEAN DEFAULT 0, [Deleted] BOOLEAN DEFAULT 0,
    [Subject] TEXT, [Trial] INTEGER
);
CREATE INDEX [dataGetSymptomsByEvent] ON [dataGetSymptoms] ([EventID]);
CREATE INDEX [dataGetSymptomsByTrial] ON [dataGetSymptoms] ([Subject], [Trial]);

CREATE TABLE [dataHypotheses] (
    [EventID] TEXT, [Number] INTEGER, [Order] INTEGER, [Total] INTEGER, [Guess] TEXT,
    [Belief] INTEGER, [Subject] TEXT, [Trial] INTEGER
);

CREATE TABLE [dataHypothesisState] (
    [StateID] TEXT, [H1] INTEGER, [H2] INTEGER, [H3] INTEGER, [H4] INTEGER,
    [Subject] TEXT, [Trial] INTEGER
);

CREATE TABLE [dataTrial] (
    [Subject] TEXT, [Setting] TEXT, [Date] DATE, [StartTime] TEXT, [Trial] INTEGER,
    [PatientID] INTEGER, [TestResults] TEXT, [Disease] TEXT, [Score] INTEGER,
    [EndTime] TEXT, [SimTime] TEXT, [ActualTime] TEXT, [EndHealth] REAL,
    [Tests] INTEGER, [Diagnoses] INTEGER, [Treatments] INTEGER,
    [Guess] TEXT, [GuessBelief] TEXT, [DiseaseBelief] TEXT, [pGuess] TEXT, [pDisease] TEXT,
    [LastTreatment] TEXT, [CorrectTreatment] TEXT, [pLastHeal] TEXT, [pCorrectHeal] TEXT,
    [pLastHarm] TEXT, [pCorrectHarm] TEXT, [Penalty] REAL, [Result] TEXT, [Saved] INTEGER,
    [StartUtc] TEXT, [EndUtc] TEXT
);
CREATE INDEX [dataTrialBySubject] ON [dataTrial] ([Subject], [Trial]);
CREATE INDEX [dataTrialByFoldedSubject] ON [dataTrial] (casefold([Subject]), [Trial]);

CREATE TABLE [dataEvents] (
    [EventID] TEXT, [Subject] TEXT, [Trial] INTEGER, [Date] DATE, [Time] TEXT, [SimTime] TEXT,
    [Health] TEXT, [Action] TEXT, [ActionNum] INTEGER, [Input] TEXT, [Output] BOOLEAN,
    [DiagnosisID] TEXT, [TimeUtc] TEXT, [SimMinutes] INTEGER
);

-- What each trial ran under, one row per trial, stored with the trial's start row: the options
-- as the episode applied them, the scenario's checksum and where and how the run was made.
CREATE TABLE [dataConditions] (
    [Subject] TEXT, [Trial] INTEGER, [Participant] TEXT,
    [Setting] TEXT, [TestLengthSetting] TEXT,
    [Time] INTEGER, [SimRate] INTEGER, [StartHour] INTEGER, [StartMin] INTEGER,
    [InitScore] REAL, [TestBuffer] REAL, [BeliefBuffer] REAL, [TestCost] REAL,
    [MaxBeliefCost] REAL, [HealAward] REAL,
    [CyclePatients] BOOLEAN, [ShowOptions] BOOLEAN, [DiagnoseAfterTests] BOOLEAN,
    [TimeStopDiagnosis] BOOLEAN, [DiagnoseAllDiseases] BOOLEAN, [YokeBeliefMeters] BOOLEAN,
    [Normalize] BOOLEAN, [InitToBaseRates] BOOLEAN, [ViewBaseRates] BOOLEAN,
    [ViewSymptomDisease] BOOLEAN, [ViewTreatmentDisease] BOOLEAN, [DoTreatments] BOOLEAN,
    [TreatmentProperty] INTEGER,
    [FeedbackSymptomsP] BOOLEAN, [FeedbackTestsResults] BOOLEAN, [FeedbackDiseaseP] BOOLEAN,
    [UseNormalizeScore] BOOLEAN, [ShowNormalize] BOOLEAN, [BestTreatment] BOOLEAN,
    [ScenarioChecksum] TEXT, [ProgramVersion] TEXT, [Station] TEXT, [Seed] TEXT, [Source] TEXT
);
CREATE INDEX [dataConditionsByTrial] ON [dataConditions] ([Subject], [Trial]);

-- Every scenario content a trial ran on, once per checksum: one row per file of it.
CREATE TABLE [dataScenarioContent] ([Checksum] TEXT, [Name] TEXT, [Content] BLOB);
CREATE UNIQUE INDEX [dataScenarioContentByName] ON [dataScenarioContent] ([Checksum], [Name]);

-- Every input that changed a run, in the order it came, with where the run stood when it came:
-- the episode's clock ticks, health steps and monitor steps, and the draws of the generator.
-- With the trial's conditions and the kept scenario content, what replays a session.
CREATE TABLE [dataTimeline] (
    [Subject] TEXT, [Trial] INTEGER, [Session] INTEGER, [Step] INTEGER, [Action] TEXT,
    [Input] TEXT, [ClockTicks] INTEGER, [HealthSteps] INTEGER, [MonitorSteps] INTEGER,
    [Draws] INTEGER, [TimeUtc] TEXT
);
CREATE INDEX [dataTimelineBySession] ON [dataTimeline] (casefold([Subject]), [Session], [Step]);

PRAGMA user_version = 6;
