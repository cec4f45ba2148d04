/*
 * Runs a whole data set. It checks the options and the book, then opens the data file: a new file
 * gets the settings text, while an existing one is read back so the run can resume after its last
 * complete game. Worker threads play the missing games, and this thread writes them strictly in
 * game-number order. Workers take numbers from a shared atomic counter and put each finished game
 * into a map under a mutex; the writer waits on a condition variable for the next number, drops
 * positions already seen, writes the block and tallies it. A game failure or a write fault stops
 * the run; workers finish their current game and are joined before the report returns.
 */
#include "Generator.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "TrainingData.h"

namespace tarvolen::datagen {

namespace {

using Clock = std::chrono::steady_clock;

// The most an interrupted write can leave after the last complete game: one
// block of the largest size.
constexpr std::uint64_t LargestBlock = BlockHeaderSize + RecordSize * 0xFFFFull;

// Games finished by the workers, handed to the writer in any order.
struct Finished {
    std::mutex mutex;
    std::condition_variable ready;
    // Keyed by game number, so the writer can take the next number however the threads happen to
    // finish.
    std::map<std::uint32_t, PlayedGame> games;
    // Holds only the first exception thrown by any worker.
    std::exception_ptr failure;
    // Workers read it before starting each game. It is set when a game fails and when the writer
    // is done.
    bool stop = false;
};

// Adds a game to White's tally by the sign of its result. A game that found no playable opening
// counts as none of the three.
void Tally(const GameBlock& block, RunReport& report) {
    if (block.ending == GameEnding::NoOpening) return;
    if (block.result > 0) ++report.wins;
    else if (block.result < 0) ++report.losses;
    else ++report.draws;
}

// Rates use the elapsed 'seconds' and count only this run's games and positions, while the totals
// add what the file held before. With zero seconds every rate prints as 0.
void Progress(std::FILE* out, const RunReport& r, std::uint32_t total, std::uint64_t nodes, double seconds) {
    if (out == nullptr) return;
    const std::uint64_t positions = r.positionsBefore + r.positionsWritten;
    std::fprintf(out,
                 "games %u/%u (this run %u), positions %llu (this run %llu, %llu duplicates dropped), "
                 "%.1f positions/s, %.2f games/s, %.0f nodes/s, White +%u =%u -%u\n",
                 r.gamesBefore + r.gamesPlayed, total, r.gamesPlayed, static_cast<unsigned long long>(positions),
                 static_cast<unsigned long long>(r.positionsWritten),
                 static_cast<unsigned long long>(r.duplicatesDropped),
                 seconds > 0 ? static_cast<double>(r.positionsWritten) / seconds : 0.0,
                 seconds > 0 ? r.gamesPlayed / seconds : 0.0, seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0,
                 r.wins, r.draws, r.losses);
    std::fflush(out);
}

}  // namespace

RunReport RunGenerator(const SelfPlayOptions& options, const RunOptions& run, std::FILE* progress) {
    RunReport report;
    const auto start = Clock::now();
    // Every early return goes through here: the report keeps ok false and carries the message with
    // whatever counts were gathered so far.
    auto fail = [&](std::string message) {
        report.error = std::move(message);
        return report;
    };
    if (const std::string fault = options.Fault(); !fault.empty()) return fail(fault);
    if (run.threads < 1 || run.threads > 64) return fail("threads must be 1 to 64");
    OpeningBook book;
    if (const std::string fault = ReadOpeningBook(run.bookPath, book); !fault.empty()) return fail(fault);
    // The text is stored in a new file and compared with the one in an existing file, so a resumed
    // run must use the same options and the same book lines, through the book key.
    const std::string settings = options.SettingsText(book.key);

    std::error_code failure;
    std::filesystem::create_directories(run.outFolder, failure);
    if (failure) return fail("cannot make the folder " + run.outFolder + ": " + failure.message());
    const std::string path = (std::filesystem::path(run.outFolder) / DataFileName).string();

    // What the file holds already: its complete games in order, their
    // positions for the duplicate test.
    std::unordered_set<std::uint64_t> seen;
    TrainingFileWriter writer;
    if (std::filesystem::exists(path)) {
        TrainingFileReader reader;
        if (!reader.Open(path)) return fail(reader.error() + "; move it away or choose another folder");
        if (reader.settings() != settings)
            return fail(path + " was made with other settings:\n  " + reader.settings() + "\nthis run has:\n  " +
                        settings + "\nchoose another folder for a new data set");
        GameBlock block;
        // Each block's number must equal the count of blocks before it (0, 1, 2 ...). Any gap or
        // reordering ends the run with an error.
        while (reader.Next(block)) {
            if (block.game != report.gamesBefore)
                return fail(path + ": game " + std::to_string(block.game) + " where game " +
                            std::to_string(report.gamesBefore) + " belongs");
            ++report.gamesBefore;
            report.positionsBefore += block.records.size();
            // Every stored position goes into 'seen', so this run never writes one of them again.
            for (const TrainingRecord& record : block.records) seen.insert(PositionKey(record.position));
            Tally(block, report);
        }
        const std::uint64_t size = std::filesystem::file_size(path);
        // A reader error after the complete blocks means a tail that did not parse. A tail no
        // longer than one largest block is taken for a write cut short and dropped; a longer tail
        // makes the run refuse the file.
        if (!reader.error().empty()) {
            report.bytesDropped = size - reader.goodBytes();
            if (report.bytesDropped > LargestBlock)
                return fail(reader.error() + "\nmore than one game's worth follows it: the file is damaged, not "
                            "cut short; it is left alone");
            if (progress != nullptr)
                std::fprintf(progress, "%s\ndropping its last %llu bytes, an incomplete game\n", reader.error().c_str(),
                             static_cast<unsigned long long>(report.bytesDropped));
        }
        // Writing continues from goodBytes, the end of the last complete game, so new blocks
        // follow the last game that was whole.
        if (const std::string fault = writer.Append(path, reader.goodBytes()); !fault.empty()) return fail(fault);
        if (progress != nullptr)
            std::fprintf(progress, "continuing %s after game %u (%llu positions)\n", path.c_str(),
                         report.gamesBefore, static_cast<unsigned long long>(report.positionsBefore));
    } else if (const std::string fault = writer.Create(path, settings); !fault.empty()) {
        return fail(fault);
    }

    // The workers play the games in the order of their numbers, as many at
    // once as there are threads; the writer takes them in that order.
    const std::uint32_t first = report.gamesBefore;
    std::atomic<std::uint32_t> nextGame{first};
    Finished finished;
    std::vector<std::thread> workers;
    if (first < run.games) {
        // Starts no more threads than there are games left: with 3 games to go and 8 threads asked
        // for, 3 workers start.
        const int threads = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(run.threads), run.games - first));
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (;;) {
                    {
                        std::lock_guard<std::mutex> lock(finished.mutex);
                        if (finished.stop) return;
                    }
                    // fetch_add gives each number to exactly one worker. A number at or past
                    // run.games tells the worker to quit.
                    const std::uint32_t number = nextGame.fetch_add(1);
                    if (number >= run.games) return;
                    try {
                        PlayedGame game = PlayTrainingGame(options, book, number);
                        std::lock_guard<std::mutex> lock(finished.mutex);
                        finished.games.emplace(number, std::move(game));
                    } catch (...) {
                        std::lock_guard<std::mutex> lock(finished.mutex);
                        if (!finished.failure) finished.failure = std::current_exception();
                        finished.stop = true;
                    }
                    finished.ready.notify_all();
                }
            });
        }
    }

    std::uint64_t nodes = 0;
    auto lastProgress = Clock::now();
    std::string writeFault;
    for (std::uint32_t number = first; number < run.games; ++number) {
        PlayedGame game;
        {
            std::unique_lock<std::mutex> lock(finished.mutex);
            // Waits for this exact number, while later games may already be in the map. A failure
            // ends the wait even if the wanted game is ready.
            finished.ready.wait(lock, [&] { return finished.games.count(number) != 0 || finished.failure; });
            if (finished.failure) break;
            game = std::move(finished.games.at(number));
            finished.games.erase(number);
        }
        GameBlock& block = game.block;
        std::vector<TrainingRecord> kept;
        kept.reserve(block.records.size());
        // Duplicates are judged here, in game order on one thread. So which copy of a repeated
        // position survives does not depend on thread timing: the earliest game keeps it.
        for (const TrainingRecord& record : block.records) {
            if (seen.insert(PositionKey(record.position)).second)
                kept.push_back(record);
            else
                ++report.duplicatesDropped;
        }
        block.records = std::move(kept);
        writeFault = writer.Write(block);
        if (!writeFault.empty()) break;
        // Counted only after the block is written, so after a write fault the report covers just
        // the games that reached the file.
        ++report.gamesPlayed;
        report.positionsWritten += block.records.size();
        nodes += game.nodes;
        Tally(block, report);
        const double sinceProgress = std::chrono::duration<double>(Clock::now() - lastProgress).count();
        // No line is printed for the last game, because the closing Progress call after the loop
        // prints the final one.
        if (sinceProgress >= run.progressSeconds && number + 1 < run.games) {
            lastProgress = Clock::now();
            Progress(progress, report, run.games, nodes, std::chrono::duration<double>(lastProgress - start).count());
        }
    }
    {
        std::lock_guard<std::mutex> lock(finished.mutex);
        // Workers stop taking new games, but one in the middle of a game finishes it first, so
        // join can wait up to a whole game. Those games are not written.
        finished.stop = true;
    }
    for (std::thread& worker : workers) worker.join();
    writer.Close();
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // When a game failed and a write also failed, the game failure is the one reported; the
    // rethrown exception becomes the report's message.
    if (finished.failure) {
        try {
            std::rethrow_exception(finished.failure);
        } catch (const std::exception& e) {
            return fail(std::string("a game failed: ") + e.what());
        }
    }
    if (!writeFault.empty()) return fail(writeFault);
    Progress(progress, report, run.games, nodes, report.seconds);
    report.ok = true;
    return report;
}

}  // namespace tarvolen::datagen
