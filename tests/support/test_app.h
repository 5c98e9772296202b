// A whole run of the system with no display: a temporary application folder with a fresh
// encrypted database, a ScriptedHost, a seeded generator and the App itself.
#pragma once

#include <memory>
#include <string>

#include "shell/app.h"
#include "support/test_database.h"

namespace orvex::testing {

class TestApp : public TestDatabase {
public:
    explicit TestApp(const char* content = demo, std::uint64_t seed = 12345);
    ~TestApp() override;

    std::unique_ptr<App> app;

    // Logs in as the system's login screen would be answered: name and scenario, and for a new
    // name the subject screen filled in with valid answers.
    void scriptLogin(const std::string& name, const std::string& scenario);
};

}  // namespace orvex::testing
