#include "lab/study.h"

#include <chrono>
#include <thread>

#include "database/schema_upgrade.h"

namespace orvex::lab {

namespace fs = std::filesystem;

Study::Study(db::AppFolder appFolder, fs::path databaseFile, db::Durability durability,
             bool resolvingNames)
    : folder(std::move(appFolder)),
      file(databaseFile.empty() ? folder.databaseFile() : std::move(databaseFile)) {
    if (!fs::exists(folder.configFile()))
        throw LabError("There is no " + folder.configFile().string() +
                       ": orvex-lab works on the application folder of a study, whose "
                       "orvex.conf holds the database password. The first start of orvex, or "
                       "orvex --setup, makes that folder; orvex-lab --version names it.");
    if (!fs::exists(file)) throw LabError("There is no database file " + file.string() + ".");
    try {
        // With orvex.conf present this only reads the password; nothing is created.
        password_ = db::prepareAppFolder(folder);
    } catch (const std::exception& e) {
        throw LabError(e.what());
    }
    backend_ = std::make_unique<db::SqlCipherBackend>(file, password_, durability);
    try {
        db::bringUpToDate(*backend_, file);
    } catch (const db::DuplicateNamesFound& e) {
        if (!resolvingNames) throw LabError(e.what());
    } catch (const std::exception& e) {
        throw LabError(e.what());
    }
}

bool Study::isStudyFile() const {
    std::error_code error;
    return fs::equivalent(file, folder.databaseFile(), error);
}

void withConnection(db::Backend& backend, bool readOnly,
                    const std::function<void(db::Connection&)>& use) {
    constexpr int attempts = 40;
    for (int attempt = 1;; ++attempt) {
        try {
            auto connection = backend.open(readOnly);
            use(*connection);
            return;
        } catch (const db::EngineError& error) {
            if (error.errorClass != db::ErrorClass::Lock || attempt == attempts)
                throw LabError("Database error " + error.codeText() + ": " + error.what());
            std::this_thread::sleep_for(std::chrono::milliseconds(25 * attempt / 4 + 10));
        }
    }
}

}  // namespace orvex::lab
