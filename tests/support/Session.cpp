/*
 * Runs the built binary as a child process through the shell and collects what it printed. The
 * input is written to a file in a scratch folder, the command changes into the given folder and
 * redirects standard input, output and error to files in that scratch folder, and after the
 * process ends the output is split into lines while standard error is kept whole. RunWith wraps
 * this with a fresh working folder and an optional configuration file; PlainStartUpLines and
 * InitialBoardLines give the expected text to compare with the result's lines.
 */
#include "support/Session.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

#include "support/TempDir.h"

namespace tarvolen::testing {

namespace {
// Splits on '\n' only, so a '\r' stays at the end of its line; a last line without a newline is
// kept, but a final newline adds no empty entry: "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
}  // namespace

SessionResult RunSession(const std::string& folder, const std::string& input, const std::string& arguments) {
    TempDir scratch;
    const std::string in = (scratch.path() / "stdin").string();
    const std::string out = (scratch.path() / "stdout").string();
    const std::string err = (scratch.path() / "stderr").string();
    {
        std::ofstream file(in, std::ios::binary);
        file << input;
    }
    // TARVOLEN_BINARY joins the adjacent string literals at compile time; the paths are in single
    // quotes so spaces in them survive, while 'arguments' is left unquoted for the shell to split.
    const std::string command = "cd '" + folder + "' && '" TARVOLEN_BINARY "' " + arguments + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    SessionResult result;
    // A process that did not exit normally, such as one ended by a signal, is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.lines = SplitLines(ReadAll(out));
    result.errors = ReadAll(err);
    return result;
}

std::vector<std::string> InitialBoardLines() {
    return {"",
            "r n b q k b n r  8",
            "p p p p p p p p  7",
            ". . . . . . . .  6",
            ". . . . . . . .  5",
            ". . . . . . . .  4",
            ". . . . . . . .  3",
            "P P P P P P P P  2",
            "R N B Q K B N R  1",
            "",
            "a b c d e f g h",
            ""};
}

// The expected start-up text: the greeting and hash table lines, then InitialBoardLines, then the
// closing greeting and an empty line.
std::vector<std::string> PlainStartUpLines() {
    std::vector<std::string> lines{
        "Tarvolen 2.0 chess engine by Rell Quon",
        "",
        "No configuration-file (TConfig.txt) found!",
        "Hashtable size unknown (or no line with \"ht X\" (with X in MB) in config file)",
        "Size has to be a minimum of 4 MB, to a maximum of 64 MB. Switching to 8 MB",
        "Preparing 8 Mb for hashtables... (1075000 entries)",
        "Done",
        "No openingbook (Tarvolen.bk) found!",
        "",
        "Type :",
        "huh [enter] ,to get a short list of commands.",
        "",
        "Starting new game",
    };
    for (const auto& line : InitialBoardLines()) lines.push_back(line);
    lines.push_back("Ready to play! Goodluck");
    lines.push_back("");
    return lines;
}

// The folder is removed when 'dir' goes out of scope, after the binary has finished; with an empty
// 'config' no file is written, so the binary finds none.
SessionResult RunWith(const std::string& input, const std::string& config) {
    TempDir dir;
    if (!config.empty()) dir.write("TConfig.txt", config);
    return RunSession(dir.str(), input);
}

// Lines must match exactly, including spaces.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace tarvolen::testing
