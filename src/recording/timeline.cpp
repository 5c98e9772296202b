/*
 * Numbers and stores a session's inputs in dataTimeline, and converts name and value pairs to and
 * from the escaped text such inputs can carry. beginSession() has to come first, since record()
 * drops everything while the session number is 0. A row's position is taken from the run's
 * counters at the call, so an input must be recorded before it acts.
 */
#include "recording/timeline.h"

#include "core/convert.h"
#include "database/table_use.h"

namespace orvex {

namespace {

// "=" becomes "\e" rather than "\=", so escaped text holds no raw "=" or newline: "a=b" turns into
// "a\eb". That lets decodeFields() split lines and names without looking at escapes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '=')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        // Any other escaped character stands for itself, which is also how a doubled backslash
        // becomes one.
        out += next == 'n' ? '\n' : next == 'e' ? '=' : next;
    }
    return out;
}

}  // namespace

std::string encodeFields(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) out += escaped(name) + "=" + escaped(value) + "\n";
    return out;
}

std::vector<std::pair<std::string, std::string>> decodeFields(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        // A line without "=" is accepted as a name with an empty value.
        if (equals == std::string::npos)
            fields.emplace_back(unescaped(line), "");
        else
            fields.emplace_back(unescaped(line.substr(0, equals)),
                                unescaped(line.substr(equals + 1)));
        // Steps over the newline; after the last one the loop ends, so the closing newline adds no
        // empty field.
        start = end + 1;
    }
    return fields;
}

void Timeline::beginSession() {
    std::int32_t last = 0;
    {
        // Subjects differing only in case share one series of numbers. With no earlier rows max()
        // gives null, so last stays 0 and the first session is 1.
        db::TableUse rs(run_.database,
                        "SELECT max([Session]) AS [Last] FROM [dataTimeline] "
                        "WHERE casefold([Subject]) = casefold(?)",
                        true, "Reading timeline", {run_.currentSubject});
        if (!rs->eof() && !rs->field("Last").isNull())
            last = static_cast<std::int32_t>(rs->field("Last").integer());
    }
    session_ = last + 1;
    step_ = 0;
}

void Timeline::record(const std::string& action, const std::string& input) {
    if (session_ == 0) return;
    const EpisodeState& episode = run_.episode;
    db::TableUse rs(run_.database, "dataTimeline", false, "Recording timeline " + action);
    rs->addNew();
    rs->setField("Subject", run_.currentSubject);
    rs->setField("Trial", run_.trialNumber);
    rs->setField("Session", session_);
    rs->setField("Step", ++step_);
    rs->setField("Action", action);
    rs->setField("Input", input);
    rs->setField("ClockTicks", episode.clockTicks);
    rs->setField("HealthSteps", episode.healthSteps);
    rs->setField("MonitorSteps", episode.monitorSteps);
    rs->setField("Draws", static_cast<std::int64_t>(run_.random.drawCount()));
    rs->setField("TimeUtc", utcText(run_.host.utcNow()));
    rs->update();
}

}  // namespace orvex
