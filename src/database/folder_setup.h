// Making the application folder a program can start in, and saying which folder that is: an
// installed program's folder lies away from the program file, in the account's data folder or
// wherever ORVEX_HOME points, so the moderator and the lab administrator are told where it is.
#pragma once

#include <string>

#include "database/app_folder.h"

namespace orvex::db {

// Run before anything else touches the folder (the one-copy lock, orvex.conf, the database):
// - creates the folder, with its parents, when it does not exist;
// - a new folder of an installed program (no orvex.conf, no database, no Patients/) gets the
//   installation's Patients/, copied whole under a private name and then moved into place, so
//   that a folder never holds part of them;
// - an existing folder is left as it is: its orvex.conf, database and patient files are the
//   study's, and neither a newer program nor a removed one changes them.
// Returns whether this is the folder's first start (neither orvex.conf nor a database yet).
// Throws std::runtime_error with a message for the moderator: a folder that cannot be created
// or written, with its path and the system's reason; an installation without its Patients/.
bool provideAppFolder(const AppFolder& folder);

// What a first start tells the moderator: where the settings, the database and the patient
// files now are, and how another folder is chosen.
std::string firstStartMessage(const AppFolder& folder);

// The folder line of both programs' --version, e.g. "Application folder: /home/jo/.local/..".
std::string folderLine(const AppFolder& folder);

}  // namespace orvex::db
