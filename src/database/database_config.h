// Which database a station uses, from section [database] of orvex.conf. Without a `backend`
// line it is the encrypted file of the application folder, as it always was; with
// `backend = postgresql` it is a database on a server, for a lab of several stations:
//
//   [database]
//   backend = postgresql
//   host = db.lab.example      (or the folder of a Unix socket)
//   port = 5432
//   dbname = orvex
//   user = station
//   password = …               (or leave it out for ~/.pgpass; or name a libpq `service`)
//   sslmode = require          (passed to libpq as it is)
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "database/app_folder.h"
#include "database/postgres_backend.h"

namespace orvex::db {

struct DatabaseConfig {
    enum class Kind { File, Server } kind = Kind::File;
    PostgresSettings server;  // Kind::Server only
};

// Reads the choice of database; the file's password is read where the file is prepared.
// Throws std::runtime_error naming the file for a backend it does not know.
DatabaseConfig readDatabaseConfig(const std::filesystem::path& file);

// Start-up: the database orvex.conf names, ready for its first use. The file is prepared as
// before (a first start writes orvex.conf and the file; upgrade steps are applied); a server's
// empty database gets the schema and the demo content; a server's database of an earlier
// schema is refused (OlderServerSchema), as is a database a cut-off copy left half-filled
// (IncompleteDatabase). Throws those, NewerDatabaseFile or std::runtime_error with a message
// for the moderator, never with the password in it.
std::unique_ptr<Backend> openConfiguredDatabase(const AppFolder& folder);

}  // namespace orvex::db
