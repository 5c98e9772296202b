// Runs a shell command as a test needs it run: its standard output and error together, as one
// text, with its exit status as waitpid gives it (0 for success). For tests that run a program
// outside the test process: an interpreter, a validator, orvex-lab itself writing to a pipe.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace orvex::testing {

struct CommandOutput {
    int status = -1;  // -1 when the command could not be started
    std::string text;
};

inline CommandOutput runCommand(const std::string& command) {
    CommandOutput out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get())) out.text += buffer.data();
    out.status = pclose(pipe.release());
    return out;
}

// `text` as one word of the shell, whatever it holds.
inline std::string shellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace orvex::testing
