// Runs the real tarvolen binary in a folder with scripted standard input and
// returns what it wrote to standard output, line by line.
#pragma once

#include <string>
#include <vector>

namespace tarvolen::testing {

struct SessionResult {
    std::vector<std::string> lines;  // standard output
    std::string errors;              // standard error
    int exitCode = -1;
};

// 'input' is written to the program's standard input as it stands (line ends
// included); 'folder' is its working folder; 'arguments' its command line
// (as the shell reads it).
SessionResult RunSession(const std::string& folder, const std::string& input, const std::string& arguments = "");

// RunSession in a new temporary folder, with a TConfig.txt holding 'config'
// when it is not empty.
SessionResult RunWith(const std::string& input, const std::string& config = "");

// Whether 'line' is one of 'lines'.
bool Has(const std::vector<std::string>& lines, const std::string& line);

// The lines up to and including the greeting, as a plain start-up with no
// configuration file and no book prints them.
std::vector<std::string> PlainStartUpLines();
// The initial position as the console shows it (with its empty lines).
std::vector<std::string> InitialBoardLines();

}  // namespace tarvolen::testing
