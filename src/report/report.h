// The study report: a PDF file with a first page of the study's participants, trials, endings
// and scores, then the figures of each scenario; with a folder given, each figure also as a PNG
// image. Drawn with Qt Charts on the offscreen platform, so it needs no display.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report/study_record.h"

namespace orvex::report {

struct ReportRequest {
    std::filesystem::path pdf;        // written whole or not at all
    std::filesystem::path pngFolder;  // empty: no images; made when missing
    std::string source;               // the study it describes, as the first page names it
    StudyFilter filter;               // as it was applied, for the first page
    // The files hold participants' names and records: their owner's alone (0600, a folder
    // 0700), or, for a lab that shares its folder with a group, that group's too (0640, 0750).
    bool groupMayRead = false;
};

struct ReportOutcome {
    int pages = 0;
    std::vector<std::filesystem::path> images;
};

// Throws std::runtime_error naming the file that cannot be written.
ReportOutcome writeReport(const StudyRecord& record, const ReportRequest& request);

}  // namespace orvex::report
