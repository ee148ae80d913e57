/*
 * Moves lines from posting threads to a file descriptor through a bounded queue and one writer
 * thread. Post appends under the mutex and wakes Run, which takes one line at a time and writes it
 * with the mutex released; Flush waits on the same condition variable until the queue is empty and
 * no write is under way. If the thread cannot be started, Post writes directly instead.
 */
#include "console_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace net {

ConsoleWriter::ConsoleWriter(int fd, size_t maxLines) : fd_(fd), maxLines_(maxLines) {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        direct_ = true;
    }
}

ConsoleWriter::~ConsoleWriter() {
    {
        MutexLock lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ConsoleWriter::Post(std::string line) {
    {
        MutexLock lock(mutex_);
        if (!direct_) {
            if (lines_.size() >= maxLines_) {
                ++droppedUnsaid_;
                ++droppedTotal_;
                // No wake-up is needed here: the queue is full, so the writer still has lines to
                // take and will come to the drop count after them.
                return;
            }
            lines_.push_back(std::move(line));
        }
    }
    // The line is still whole at this point, since it is moved from only on the queued path.
    if (direct_) {
        WriteAll(line);
        return;
    }
    changed_.notify_one();
}

bool ConsoleWriter::Flush(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    MutexLock lock(mutex_);
    // An empty queue is not enough: the line being written has already left it, and only writing_
    // shows that it is not out yet.
    while (!direct_ && (!lines_.empty() || writing_))
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return direct_ || (lines_.empty() && !writing_);
    return true;
}

size_t ConsoleWriter::Dropped() const {
    MutexLock lock(mutex_);
    return droppedTotal_;
}

void ConsoleWriter::WriteAll(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        // write may take only part of the text, so the loop continues from the first byte not yet
        // written.
        ssize_t n = write(fd_, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed console takes nothing more
        at += static_cast<size_t>(n);
    }
}

void ConsoleWriter::Run() {
    MutexLock lock(mutex_);
    for (;;) {
        while (!stop_ && lines_.empty() && droppedUnsaid_ == 0) changed_.wait(lock);
        // A stop request alone does not end the loop; queued lines and an unreported drop count
        // are written first.
        if (lines_.empty() && droppedUnsaid_ == 0) return;  // stopped
        std::string text;
        if (!lines_.empty()) {
            text = std::move(lines_.front());
            lines_.pop_front();
        } else {
            char said[96];
            std::snprintf(said, sizeof said, "Console: %zu lines dropped, standard output not read;\n",
                          droppedUnsaid_);
            text = said;
            droppedUnsaid_ = 0;
        }
        writing_ = true;
        // Released for the write, so that a blocked sink holds up neither Post nor Flush's time
        // limit.
        lock.unlock();
        WriteAll(text);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

ConsoleWriter& PostedConsole() {
    // Never destroyed: network threads may post until the process ends, and
    // the process ends through FlushPostedLines.
    static ConsoleWriter* writer = new ConsoleWriter(STDOUT_FILENO, 4096);
    return *writer;
}

}  // namespace net
