// Standard input read on a thread of its own: the thread blocks on the
// input (never polls) and queues each whole line as it comes, so that a
// search that looks for commands now and then only checks the queue, and
// commands such as "stop" are seen within the search's next look however
// the input arrives.  Output goes straight to standard output.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/Console.h"

namespace tarvolen {

class ThreadedStdConsole final : public Console {
public:
    ThreadedStdConsole();
    // Wakes the reading thread and waits for it to end.
    ~ThreadedStdConsole() override;
    ThreadedStdConsole(const ThreadedStdConsole&) = delete;
    ThreadedStdConsole& operator=(const ThreadedStdConsole&) = delete;

    ReadStatus readLine(ShortText& line) override;
    ReadStatus readLongLine(std::string& line) override;
    bool lineWaiting() override { return waiting_.load(std::memory_order_acquire) != 0; }
    void writeLine(std::string_view text) override { input_.writeLine(text); }
    void writeError(std::string_view text) override { input_.writeError(text); }

private:
    struct Entry {
        ReadStatus status = ReadStatus::Line;
        std::string line;
    };
    void Read();
    Entry Take();

    StdConsole input_;  // read by the thread only; its output side by anyone
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Entry> queue_;
    std::atomic<std::size_t> waiting_{0};
    bool over_ = false;  // the end of input or an error has been read: nothing follows
    ReadStatus overStatus_ = ReadStatus::EndOfInput;
    int wake_[2] = {-1, -1};  // a pipe that tells the thread to end
    std::thread reader_;
};

}  // namespace tarvolen
