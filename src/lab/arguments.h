// The options of one command: which exist, which take a value, which may come more than once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex::lab {

struct OptionSpec {
    std::string name;  // without the leading dashes
    bool takesValue = true;
    bool repeatable = false;
};

struct Arguments {
    std::map<std::string, std::vector<std::string>> options;
    std::vector<std::string> positional;
    bool help = false;

    bool has(const std::string& name) const { return options.count(name) > 0; }
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    const std::vector<std::string>& values(const std::string& name) const;
};

// Parses `--name value`, `--name=value`, `--help`/`-h` and positional words. Returns none and
// sets `problem` for an unknown option, a missing value or an option given twice.
std::optional<Arguments> parseArguments(const std::vector<std::string>& words,
                                        const std::vector<OptionSpec>& specs, std::string& problem);

}  // namespace orvex::lab
