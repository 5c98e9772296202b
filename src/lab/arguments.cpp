/*
 * Turns a command's words into options and positional words, checked against the specs the command
 * gives, and looks up the values afterwards.
 */
#include "lab/arguments.h"

namespace orvex::lab {

// The last value given wins. An option that takes no value has an empty list, so it gives the
// fallback too.
std::string Arguments::value(const std::string& name, const std::string& fallback) const {
    auto found = options.find(name);
    return found == options.end() || found->second.empty() ? fallback : found->second.back();
}

// The empty list is static so that the returned reference stays valid.
const std::vector<std::string>& Arguments::values(const std::string& name) const {
    static const std::vector<std::string> none;
    auto found = options.find(name);
    return found == options.end() ? none : found->second;
}

std::optional<Arguments> parseArguments(const std::vector<std::string>& words,
                                        const std::vector<OptionSpec>& specs,
                                        std::string& problem) {
    Arguments args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--help" || word == "-h") {
            args.help = true;
            continue;
        }
        // A lone "--" and words with a single dash, other than -h, are positional.
        if (word.rfind("--", 0) != 0 || word == "--") {
            args.positional.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first "=", so --out=a=b gives the value "a=b".
        if (auto equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const OptionSpec* spec = nullptr;
        for (const auto& s : specs)
            if (s.name == name) spec = &s;
        if (!spec) {
            problem = "unknown option --" + name;
            return std::nullopt;
        }
        if (args.has(name) && !spec->repeatable) {
            problem = "--" + name + " is given twice";
            return std::nullopt;
        }
        // Creates the entry even for an option without a value, which is how has() finds it.
        auto& values = args.options[name];
        if (!spec->takesValue) {
            if (inlineValue) {
                problem = "--" + name + " takes no value";
                return std::nullopt;
            }
            continue;
        }
        if (inlineValue) {
            values.push_back(*inlineValue);
        } else if (i + 1 < words.size()) {
            // Takes the next word whatever it looks like, even one that starts with dashes.
            values.push_back(words[++i]);
        } else {
            problem = "--" + name + " needs a value";
            return std::nullopt;
        }
    }
    return args;
}

}  // namespace orvex::lab
