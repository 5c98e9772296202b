// datapackage.json: the export's files described for a program that loads them typed, as a
// Frictionless Tabular Data Package. Each file is a resource whose Table Schema is made from the
// same table description the codebook is: field types and formats, the missing value (an empty
// field), primary and foreign keys, fixed lists and patterns of values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/table_description.h"

namespace orvex::lab {

struct PackageResource {
    const db::TableDescription* table = nullptr;
    std::string path;  // the file, relative to the package: "dataTrial.csv"
    // False when a row of the file leaves a field of its primary key empty (rows recorded before
    // Subject and Trial stood beside every key): the file's keys are then not declared.
    bool keysHold = true;
};

// What the codebook and the data package say of one export beyond its fields.
struct ExportNotes {
    bool forSpreadsheet = false;  // bytes are then no plain base64 (lab/export.h)
    bool withoutPilots = false;
    long long pilotsLeftOut = 0;  // participants marked as pilots whose rows were left out
};

// The sentence that says an export was made without pilots, for the codebook and the package.
std::string withoutPilotsText(long long pilotsLeftOut);

// The resource name of a table: its name in lower case, as the package format wants names.
std::string resourceName(std::string_view table);

// The package of the resources, with the program's version and `created` (the export's time,
// ISO 8601 in UTC) in its metadata, and what `notes` tell: an export without pilots says so in
// its description and gives the number left out as pilotsLeftOut.
std::string dataPackageJson(const std::vector<PackageResource>& resources,
                            const std::string& created, const ExportNotes& notes = {});

}  // namespace orvex::lab
