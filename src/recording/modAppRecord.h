// The experiment record: trial rows and the event log.
#pragma once

namespace orvex {

class App;

class modAppRecord {
public:
    explicit modAppRecord(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace orvex
