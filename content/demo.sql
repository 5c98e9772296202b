-- Demo content of Orvex, written for this project: two scenarios of respiratory and febrile
-- illness seen in a walk-in clinic, with their options, probabilities, test lengths, treatments
-- and patients. Researchers replace these rows with their own scenario.

INSERT INTO [tblAppDefault] VALUES
 ('Clinic', 'Clinic', 5, 4, 8, 0, 2000, 0, 0, 25, 50, 2,
  1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, -1, 1, 1, 1, 0, 0, 1),
 ('Emergency', 'Emergency', 3, 6, 11, 30, 1500, 0, 0, 20, 40, 1,
  1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, NULL, 1, 1, 1, 1, 1, 0);

INSERT INTO [tblVocabulary] ([Type], [Term]) VALUES
 ('Disease', 'Influenza'), ('Disease', 'Bronchitis'), ('Disease', 'Pneumonia'),
 ('Disease', 'Sinusitis'), ('Disease', 'Measles'), ('Disease', 'Mono'),
 ('Symptom', 'Fever'), ('Symptom', 'Cough'), ('Symptom', 'Sore Throat'),
 ('Symptom', 'Fatigue'), ('Symptom', 'Headache'), ('Symptom', 'Rash'),
 ('Symptom', 'Chest Pain'), ('Symptom', 'Nausea'), ('Symptom', 'Congestion'),
 ('Symptom', 'Wheezing');

INSERT INTO [tblBaseRates] ([Setting], [Count], [D1], [D2], [D3], [D4]) VALUES
 ('Clinic', 4, 40, 30, 20, 10),
 ('Emergency', 3, 50, 30, 20, NULL);

INSERT INTO [tblDiseaseSymptom] ([Setting], [InitVisible], [Count], [D1], [D2], [D3], [D4]) VALUES
 ('Clinic', 1, 4, 90, 30, 80, 20),
 ('Clinic', 1, 4, 60, 95, 85, 40),
 ('Clinic', 0, 4, 50, 20, 10, 70),
 ('Clinic', 0, 4, 80, 50, 70, 30),
 ('Clinic', 0, 4, 40, 10, 30, 85),
 ('Clinic', 0, 4, 5, 5, 15, 10),
 ('Emergency', 1, 3, 85, 25, 90, NULL),
 ('Emergency', 1, 3, 50, 90, 80, NULL),
 ('Emergency', 0, 3, 70, 40, 60, NULL),
 ('Emergency', 0, 3, 10, 30, 75, NULL),
 ('Emergency', 0, 3, 35, 5, 20, NULL);

INSERT INTO [tblTests] ([Setting], [Length]) VALUES
 ('Clinic', 30), ('Clinic', 45), ('Clinic', 60), ('Clinic', 20), ('Clinic', 90), ('Clinic', 30),
 ('Emergency', 15), ('Emergency', 30), ('Emergency', 20), ('Emergency', 45), ('Emergency', 60);

INSERT INTO [tblTreatments]
 ([Setting], [Type], [D1+], [D2+], [D3+], [D4+], [D1-], [D2-], [D3-], [D4-]) VALUES
 ('Clinic', 'Antivirals', 70, 10, 15, 5, 10, 10, 10, 10),
 ('Clinic', 'Antibiotics', 5, 45, 80, 60, 15, 10, 5, 10),
 ('Clinic', 'Inhaler', 10, 75, 30, 5, 5, 5, 10, 5),
 ('Clinic', 'Rest and Fluids', 40, 30, 5, 35, 0, 0, 20, 0);

INSERT INTO [tblPatients] VALUES
 ('Margaret Ellis', 67, 0, 64, 142, 70, 'ellis.png', 'ellis.txt'),
 ('Daniel Okafor', 34, 1, 71, 183, 80, 'okafor.png', 'okafor.txt'),
 ('Priya Raman', 28, 0, 63, 121, 85, 'raman.png', 'raman.txt'),
 ('Tomas Lindqvist', 52, 1, 74, 205, 75, 'lindqvist.png', 'lindqvist.txt'),
 ('Grace Whitfield', 19, 0, 66, 130, 90, 'whitfield.png', 'whitfield.txt'),
 ('Hector Alvarez', 45, 1, 68, 170, 72, 'alvarez.png', 'alvarez.txt'),
 ('Naomi Fischer', 39, 0, 67, 150, 78, 'fischer.png', 'fischer.txt'),
 ('Samuel Brooks', 72, 1, 70, 160, 65, 'brooks.png', 'brooks.txt');
