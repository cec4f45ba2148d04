// The program as a user starts it: its command-line options, and where it
// finds its book when the working folder has none.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

struct ProgramRun {
    std::string out;
    std::string err;
    int exitCode = -1;
};

// Runs the program that gets installed with the given arguments and input,
// in 'folder'.
ProgramRun RunProgram(const TempDir& folder, const std::string& arguments, const std::string& input) {
    folder.write("input.txt", input);
    const std::string dir = folder.str();
    const std::string command = "cd '" + dir + "' && '" TARVOLEN_INSTALLABLE_BINARY "' " + arguments +
                                " <input.txt >out.txt 2>err.txt";
    ProgramRun r;
    const int status = std::system(command.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [&](const char* name) {
        std::ifstream in(dir + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    r.out = slurp("out.txt");
    r.err = slurp("err.txt");
    return r;
}

TEST(ProgramOptions, HelpVersionAndUnknownOptions) {
    TempDir dir;
    const ProgramRun version = RunProgram(dir, "--version", "");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Tarvolen 2.0\n");
    const ProgramRun help = RunProgram(dir, "--help", "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: tarvolen [--help | --version]\n", 0), 0u);
    EXPECT_NE(help.out.find("--version  show the version and exit"), std::string::npos);
    const ProgramRun wrong = RunProgram(dir, "--fast", "quit\n");
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err.rfind("tarvolen: unknown option '--fast'\nUsage: tarvolen", 0), 0u);
}

TEST(ProgramOptions, SearchIsClassicOrStrong) {
    TempDir dir;
    const ProgramRun help = RunProgram(dir, "--help", "");
    EXPECT_NE(help.out.find("\n       tarvolen [--search classic|strong]\n"), std::string::npos);
    EXPECT_NE(help.out.find("\n  --search classic|strong\n"), std::string::npos);
    // A value it does not know is refused before anything starts.
    struct Case {
        std::string arguments, message;
    };
    const std::vector<Case> cases{
        {"--search fast", "tarvolen: unknown search 'fast' (classic or strong)"},
        {"--search Strong", "tarvolen: unknown search 'Strong' (classic or strong)"},
        {"--search=", "tarvolen: unknown search '' (classic or strong)"},
        {"--search", "tarvolen: option '--search' needs a value: classic or strong"},
        {"--search strong --fast", "tarvolen: unknown option '--fast'"},
        {"strong", "tarvolen: unknown option 'strong'"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = RunProgram(dir, c.arguments, "quit\n");
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
        EXPECT_EQ(r.err.rfind(c.message + "\nUsage: tarvolen [--help | --version]\n", 0), 0u) << r.err;
    }
}

TEST(ProgramOptions, BookBesideTheProgramServesAnyWorkingFolder) {
    // The build writes the book beside the program; started in an empty
    // folder the program finds it there and plays from it.
    TempDir dir;
    const ProgramRun r = RunProgram(dir, "", "e2e4\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Openingbook found (Tarvolen.bk)\n"), std::string::npos);
    EXPECT_NE(r.out.find("Found position in openingbook. My choice: "), std::string::npos);
    // A book in the working folder comes first: this one has no line for 1.e4.
    TempDir own;
    own.write("Tarvolen.bk", "UM5=e UM5=e UM5=e \n");
    const ProgramRun first = RunProgram(own, "", "e2e4\nquit\n");
    EXPECT_NE(first.out.find("Openingbook found (Tarvolen.bk)\n"), std::string::npos);
    EXPECT_EQ(first.out.find("Found position in openingbook"), std::string::npos);
}

}  // namespace
}  // namespace tarvolen::testing
