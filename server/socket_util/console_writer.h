#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "thread_safety.h"

namespace net {

// Writes lines handed to it on a thread of its own, so that a console nobody
// reads (a full pipe) blocks that thread only. The queue is bounded: a line
// that finds it full is counted, and once the writer gets going again one
// line says how many were dropped.
class ConsoleWriter {
public:
    ConsoleWriter(int fd, size_t maxLines);
    // Writes what is queued first: the sink must take it.
    ~ConsoleWriter();
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    // Never blocks on the sink.
    void Post(std::string line);
    // Waits until everything posted so far is written, at most limit; false
    // when the sink did not take it in time.
    bool Flush(std::chrono::milliseconds limit);
    size_t Dropped() const;

private:
    void Run();
    void WriteAll(const std::string& text);

    const int fd_;
    const size_t maxLines_;
    mutable Mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::string> lines_ GUARDED_BY(mutex_);
    // Dropped since the last line that said so, and in all.
    size_t droppedUnsaid_ GUARDED_BY(mutex_) = 0;
    size_t droppedTotal_ GUARDED_BY(mutex_) = 0;
    // A line is being written (taken from lines_, not yet out).
    bool writing_ GUARDED_BY(mutex_) = false;
    bool stop_ GUARDED_BY(mutex_) = false;
    // The thread could not start: lines are written by the poster. Set
    // before any other thread sees the writer.
    bool direct_ = false;
    std::thread thread_;
};

// Standard output's writer, for the threads that must never wait on it.
ConsoleWriter& PostedConsole();

}  // namespace net
