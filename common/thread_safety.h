#pragma once
// Which mutex guards what, said so that clang's -Wthread-safety checks it
// (scripts/ci-extra builds the engine and the viewer's store that way). With
// other compilers the marks are empty. std::mutex carries no marks in
// libstdc++, so the guarded members use Mutex and MutexLock instead.
#include <mutex>

#if defined(__clang__)
#define THREAD_MARK(x) __attribute__((x))
#else
#define THREAD_MARK(x)
#endif

#define CAPABILITY(x) THREAD_MARK(capability(x))
#define SCOPED_CAPABILITY THREAD_MARK(scoped_lockable)
#define GUARDED_BY(x) THREAD_MARK(guarded_by(x))
#define REQUIRES(...) THREAD_MARK(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) THREAD_MARK(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) THREAD_MARK(acquire_capability(__VA_ARGS__))
#define RELEASE(...) THREAD_MARK(release_capability(__VA_ARGS__))

// A std::mutex the analysis knows.
class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    std::mutex& Native() { return m_; }

private:
    std::mutex m_;
};

// Holds a Mutex for its scope; unlock and lock again in between (a
// condition_variable_any waits through them).
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~MutexLock() RELEASE() {
        if (held_) m_.unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    void lock() ACQUIRE() {
        m_.lock();
        held_ = true;
    }
    void unlock() RELEASE() {
        held_ = false;
        m_.unlock();
    }

private:
    Mutex& m_;
    bool held_ = true;
};
