// orvex-lab: finds the study's application folder as orvex does and runs one command.
#include <unistd.h>

#include <exception>
#include <iostream>

#include "core/core_dumps.h"
#include "lab/lab.h"

int main(int argc, char** argv) {
    // Comes first so that the setting already holds while the folder is located and the command
    // runs.
    orvex::turnOffCoreDumps();
    std::ios::sync_with_stdio(false);
    orvex::db::AppFolder folder;
    try {
        folder = orvex::db::AppFolder::locate(argc > 0 ? argv[0] : nullptr,
                                              orvex::db::builtFolderRule());
    } catch (const std::exception& error) {
        std::cerr << "orvex-lab: " << error.what() << "\n";
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    // Descriptor 2 is the error stream, so redirecting it to a file turns progress lines off even
    // when standard output is a terminal.
    return orvex::lab::runLab(args, folder, {std::cout, std::cerr, ::isatty(2) == 1});
}
