#include "runtime/InputThread.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tarvolen {

ThreadedStdConsole::ThreadedStdConsole() {
    if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    reader_ = std::thread([this] { Read(); });
}

ThreadedStdConsole::~ThreadedStdConsole() {
    if (wake_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
    }
    if (reader_.joinable()) reader_.join();
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

void ThreadedStdConsole::Read() {
    for (;;) {
        // Wait, without a timeout, until a whole line (or the end of the
        // input) can be read without blocking, or until told to end.
        while (!input_.lineWaiting()) {
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            const int n = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || (fds[1].revents & POLLIN) != 0) return;
        }
        Entry entry;
        entry.status = input_.readLongLine(entry.line);
        const bool last = entry.status != ReadStatus::Line;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(entry));
            waiting_.store(queue_.size(), std::memory_order_release);
        }
        arrived_.notify_all();
        if (last) return;
    }
}

ThreadedStdConsole::Entry ThreadedStdConsole::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait(lock, [this] { return !queue_.empty() || over_; });
    // The end of input (or an error), once read, stays: every later read
    // sees it too.
    if (over_) return Entry{overStatus_, {}};
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    if (entry.status != ReadStatus::Line) {
        over_ = true;
        overStatus_ = entry.status;
    }
    waiting_.store(over_ ? 1 : queue_.size(), std::memory_order_release);
    return entry;
}

ReadStatus ThreadedStdConsole::readLongLine(std::string& line) {
    Entry entry = Take();
    line = std::move(entry.line);
    return entry.status;
}

ReadStatus ThreadedStdConsole::readLine(ShortText& line) {
    Entry entry = Take();
    line.clear();
    // A short line keeps the first 255 characters, as the console's own does.
    line.assign(std::string_view(entry.line).substr(0, 255));
    return entry.status;
}

}  // namespace tarvolen
