// The study as the report draws it: the chosen episodes and the hypotheses of their diagnosis
// commits, each with the probability of its disease given the tests seen at the commit.
#pragma once

#include "database/backend.h"
#include "lab/export.h"
#include "report/study_record.h"

namespace orvex::lab {

report::StudyRecord readReportRecord(db::Connection& connection, const ExportChoice& choice);

}  // namespace orvex::lab
