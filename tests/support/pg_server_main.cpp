// Starts and stops the server that the second pass of a test run shares, as CTest's set-up and
// clean-up steps: "start DIR" and "stop DIR". The clean-up step runs however the tests end.
#include <cstdio>
#include <cstring>
#include <exception>

#include "support/pg_server.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "start") != 0 && std::strcmp(argv[1], "stop") != 0)) {
        std::fprintf(stderr, "usage: %s start|stop FOLDER\n", argv[0]);
        return 2;
    }
    try {
        // A server left by a run that was cut off goes first.
        orvex::testing::PgServer::stopFolder(argv[2]);
        if (std::strcmp(argv[1], "start") == 0) {
            orvex::testing::PgServer server(argv[2], false);
            server.release();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
