// A study's application folder for the tool's tests: a fresh database with the demo content,
// the demo's patient files, an orvex.conf with the database's password, and a way to run the
// tool's commands as a terminal would, capturing what they print.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/csv.h"
#include "lab/lab.h"
#include "support/pg_server.h"
#include "support/test_app.h"

namespace orvex::testing {

struct LabRun {
    int exit = -1;
    std::string out, err;
};

struct LabStudy : TestApp {
    explicit LabStudy(const char* content = demo) : TestApp(content) {
        std::filesystem::copy(std::filesystem::path(ORVEX_SOURCE_DIR) / "content" / "Patients",
                              folder.patientsFolder(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        writeConfig();
    }

    // The folder's orvex.conf: the file's password, or on the test server the study's
    // database there (its password then stands for the files the tool writes beside it).
    void writeConfig() {
        std::string conf = "[database]\n";
        if (server)
            conf += "backend = postgresql\nhost = " + sharedServerSocket().string() +
                    "\ndbname = " + serverDatabase + "\nuser = orvex\n";
        writePrivateFile(folder.configFile(), conf + "password = " + password + "\n");
    }

    // `terminal`: as if the error stream were a terminal, whose progress lines read `clock`.
    LabRun lab(const std::vector<std::string>& args, bool terminal = false,
               lab::Progress::Clock clock = {}) {
        std::ostringstream out, err;
        LabRun run;
        run.exit = lab::runLab(args, folder, {out, err, terminal, std::move(clock)});
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    // Every row of a table in stored order, each field as the export writes it.
    std::vector<std::vector<db::CsvField>> storedRows(const std::string& table) {
        std::vector<std::vector<db::CsvField>> out;
        auto connection = backend->open(true);
        auto statement = connection->query("SELECT * FROM [" + table + "] ORDER BY rowid", {});
        std::vector<db::Value> values;
        while (statement->step(values)) {
            std::vector<db::CsvField> row;
            for (const auto& v : values)
                row.push_back(
                    {v.isNull() ? "" : db::valueText(v), !v.isNull() && db::valueText(v).empty()});
            out.push_back(std::move(row));
        }
        return out;
    }
};

inline std::vector<db::CsvRecord> readCsvFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    db::CsvError error;
    auto records = db::readCsv(in, error);
    if (!records) ADD_FAILURE() << path << ": " << error.line << ": " << error.text;
    return records ? *records : std::vector<db::CsvRecord>{};
}

}  // namespace orvex::testing
