// tarvolen_datagen: training data for a learned evaluation from self-play of
// the strong search, and a reader of the data it writes.  See
// tools/datagen/README.md.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Generator.h"
#include "TrainingData.h"

namespace {

using namespace tarvolen::datagen;

// TARVOLEN_DEFAULT_BOOK is spliced in by adjacent string-literal joining, so the default book
// shown here is the same one main puts into run.bookPath.
constexpr std::string_view Usage =
    "Usage: tarvolen_datagen --out FOLDER [options]   play games and write their quiet positions\n"
    "       tarvolen_datagen --dump FILE [--limit N]  print a data file's records as text\n"
    "       tarvolen_datagen --check FILE             read a whole data file and count it\n"
    "\n"
    "Options of a data run (defaults in brackets):\n"
    "  --games N            games in the data set, earlier runs' included [1000]\n"
    "  --seed S             the data set's seed [1]\n"
    "  --nodes N            nodes a move [8000]\n"
    "  --threads N          games played at once [1]\n"
    "  --book FILE          opening lines [" TARVOLEN_DEFAULT_BOOK "]\n"
    "  --random-plies A-B   random legal plies after the book's prefix [2-8]\n"
    "  --opening-margin CP  draw another opening when its first search says more [300]\n"
    "  --win-score CP --win-plies N      a win once every score of N plies in a row\n"
    "                                    says CP or more for one side [1000, 4]\n"
    "  --draw-score CP --draw-plies N --draw-from-ply P\n"
    "                                    a draw once N plies in a row scored within CP,\n"
    "                                    from ply P of the game on [10, 16, 80]\n"
    "  --max-plies N        a game this long is a draw [400]\n"
    "  --hash MB            each player's tables, 4 to 64 [8]\n"
    "  --eval classic|network  the strong search's evaluation [classic]\n"
    "  --progress SECONDS   between progress lines on standard error [30]\n"
    "\n"
    "The data goes to FOLDER/data.tvd.  Running the same command again continues\n"
    "a killed or finished run (a larger --games adds games); the settings must be\n"
    "the same as those the file began with.\n";

// Prints the message, a blank line and the whole usage text on standard error. The %.*s form is
// needed because a string_view need not end in a NUL. Returns 2, the exit code of wrong usage, so
// callers can write return UsageError(...).
int UsageError(const std::string& message) {
    std::fprintf(stderr, "tarvolen_datagen: %s\n\n%.*s", message.c_str(), static_cast<int>(Usage.size()), Usage.data());
    return 2;
}

// Parses an unsigned decimal with no sign, no spaces and no empty text. The 18-digit cap keeps
// value * 10 + digit below the long long maximum (about 9.2e18), so the loop cannot overflow; a
// 19-digit number is refused rather than wrapped.
std::optional<long long> Number(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A negative limit means no limit. The limit counts records, not games: with --limit 3 and a first
// game of 5 records, the game line says records 5, only 3 record lines follow, and no further
// block is read.
int Dump(const std::string& path, long long limit) {
    TrainingFileReader reader;
    if (!reader.Open(path)) {
        std::fprintf(stderr, "tarvolen_datagen: %s\n", reader.error().c_str());
        return 1;
    }
    std::printf("# %s\n", reader.settings().c_str());
    GameBlock block;
    long long shown = 0;
    while ((limit < 0 || shown < limit) && reader.Next(block)) {
        std::printf("game %u result %d ending %d records %zu\n", block.game, block.result,
                    static_cast<int>(block.ending), block.records.size());
        for (const TrainingRecord& r : block.records) {
            if (limit >= 0 && shown >= limit) break;
            // ToFen gets a move number from the ply: plies 0 and 1 give move 1, and ply 4 gives
            // move 3.
            std::printf("%s | %d | %d | %u\n", ToFen(r.position, r.ply / 2 + 1).c_str(), r.score, r.result, r.ply);
            ++shown;
        }
    }
    // Next returns false both at the end of the file and on a read failure, and only a non-empty
    // error tells the two apart. A damaged file therefore exits 1 after printing what it could.
    if (!reader.error().empty()) {
        std::fprintf(stderr, "tarvolen_datagen: %s\n", reader.error().c_str());
        return 1;
    }
    return 0;
}

// Reads every block to the end so that a damaged tail is reported; the counts are printed only
// when the whole file read without error.
int Check(const std::string& path) {
    TrainingFileReader reader;
    if (!reader.Open(path)) {
        std::fprintf(stderr, "tarvolen_datagen: %s\n", reader.error().c_str());
        return 1;
    }
    GameBlock block;
    unsigned long long games = 0, records = 0;
    // Indexed by result + 1, so results -1, 0 and 1 land in slots 0, 1 and 2, which are printed as
    // White's losses, draws and wins.
    int results[3] = {0, 0, 0};
    while (reader.Next(block)) {
        ++games;
        records += block.records.size();
        // A NoOpening block still counts toward games and positions, but no result is tallied for
        // it.
        if (block.ending != GameEnding::NoOpening) ++results[block.result + 1];
    }
    if (!reader.error().empty()) {
        std::fprintf(stderr, "tarvolen_datagen: %s\n", reader.error().c_str());
        return 1;
    }
    std::printf("%s\n%s\ngames %llu, positions %llu, White +%d =%d -%d\n", path.c_str(), reader.settings().c_str(),
                games, records, results[2], results[1], results[0]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // No arguments at all is wrong usage (standard error, exit 2); an explicit help request prints
    // to standard output and succeeds.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fwrite(Usage.data(), 1, Usage.size(), args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--check") {
        if (args.size() != 2) return UsageError("--check takes one file");
        return Check(std::string(args[1]));
    }
    if (args[0] == "--dump") {
        long long limit = -1;
        // The only accepted forms are "--dump FILE" and "--dump FILE --limit N"; any other count
        // or order of arguments is refused.
        if (args.size() == 4 && args[2] == "--limit") {
            const std::optional<long long> n = Number(args[3]);
            if (!n) return UsageError("--limit takes a number");
            limit = *n;
        } else if (args.size() != 2) {
            return UsageError("--dump takes one file and optionally --limit N");
        }
        return Dump(std::string(args[1]), limit);
    }

    SelfPlayOptions options;
    RunOptions run;
    run.bookPath = TARVOLEN_DEFAULT_BOOK;
    // Every data-run option takes exactly one value, which the loop consumes by advancing i.
    // Options therefore come strictly in name-value pairs, and a trailing name alone is an error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view name = args[i];
        if (i + 1 >= args.size()) return UsageError(std::string(name) + " needs a value");
        const std::string_view value = args[++i];
        if (name == "--out") {
            run.outFolder = value;
            continue;
        }
        if (name == "--eval") {
            if (value != "network" && value != "classic") return UsageError("--eval takes classic or network");
            options.network = value == "network";
            continue;
        }
        if (name == "--book") {
            run.bookPath = value;
            continue;
        }
        // Takes "A-B" or a single number. With no dash, substr(0, npos) is the whole text and high
        // repeats low, so "5" means exactly 5 random plies. Only the upper bound is capped at
        // 1000.
        if (name == "--random-plies") {
            const std::size_t dash = value.find('-');
            const std::optional<long long> low = Number(value.substr(0, dash));
            const std::optional<long long> high =
                dash == std::string_view::npos ? low : Number(value.substr(dash + 1));
            if (!low || !high || *high > 1000) return UsageError("--random-plies takes MIN-MAX, e.g. 2-8");
            options.randomPliesMin = static_cast<int>(*low);
            options.randomPliesMax = static_cast<int>(*high);
            continue;
        }
        const std::optional<long long> n = Number(value);
        if (!n) return UsageError(std::string(name) + " takes a whole number, not \"" + std::string(value) + "\"");
        // Caps the int settings at one million so the cast to int cannot overflow; a larger value
        // is reported as too large instead of being stored.
        auto small = [&](int& into) {
            if (*n > 1000000) return false;
            into = static_cast<int>(*n);
            return true;
        };
        bool ok = true;
        if (name == "--games") {
            // The game count is kept in 32 bits, so anything above 4294967295 is refused. The cast
            // still runs, but the error return below stops before the value is used.
            ok = *n <= 0xFFFFFFFFll;
            run.games = static_cast<std::uint32_t>(*n);
        } else if (name == "--seed") {
            options.seed = static_cast<std::uint64_t>(*n);
        } else if (name == "--nodes") {
            options.nodes = static_cast<std::uint64_t>(*n);
        } else if (name == "--threads") {
            ok = small(run.threads);
        } else if (name == "--opening-margin") {
            ok = small(options.openingMargin);
        } else if (name == "--win-score") {
            ok = small(options.winScore);
        } else if (name == "--win-plies") {
            ok = small(options.winPlies);
        } else if (name == "--draw-score") {
            ok = small(options.drawScore);
        } else if (name == "--draw-plies") {
            ok = small(options.drawPlies);
        } else if (name == "--draw-from-ply") {
            ok = small(options.drawFromPly);
        } else if (name == "--max-plies") {
            ok = small(options.maxPlies);
        } else if (name == "--hash") {
            ok = small(options.hashMegabytes);
        } else if (name == "--progress") {
            run.progressSeconds = static_cast<double>(*n);
        } else {
            return UsageError("unknown option " + std::string(name));
        }
        if (!ok) return UsageError(std::string(name) + ": " + std::string(value) + " is too large");
    }
    // Checked after the loop, since --out may appear anywhere among the pairs.
    if (run.outFolder.empty()) return UsageError("--out FOLDER is needed");

    // RunGenerator writes its progress lines to standard error, which leaves standard output for
    // the single summary line below.
    const RunReport report = RunGenerator(options, run, stderr);
    if (!report.ok) {
        std::fprintf(stderr, "tarvolen_datagen: %s\n", report.error.c_str());
        return 1;
    }
    // Totals add this run's numbers to what the file held before, so a continued run reports the
    // whole data set. The rate uses only this run's positions and time, and is 0 when no time was
    // measured.
    std::printf("%s/%s: %u games (%u by this run), %llu positions (%llu by this run, %llu duplicates dropped), "
                "White +%u =%u -%u, %.1f positions/s over %.0f s\n",
                run.outFolder.c_str(), DataFileName, report.gamesBefore + report.gamesPlayed, report.gamesPlayed,
                static_cast<unsigned long long>(report.positionsBefore + report.positionsWritten),
                static_cast<unsigned long long>(report.positionsWritten),
                static_cast<unsigned long long>(report.duplicatesDropped), report.wins, report.draws, report.losses,
                report.seconds > 0 ? static_cast<double>(report.positionsWritten) / report.seconds : 0.0,
                report.seconds);
    return 0;
}
