#include "ending_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

namespace net {

namespace {

std::mutex endingMutex;
std::function<void()> endingAction;
bool finishing = false;
// Never destroyed unless joined: the process may end through exit() at any
// point (a settings error), and a joinable std::thread must not be destroyed.
std::thread* watcher = nullptr;
sigset_t endingSet;

void Watch() {
    for (;;) {
        int sig = 0;
        if (sigwait(&endingSet, &sig) != 0) continue;
        std::function<void()> stop;
        {
            std::lock_guard lock(endingMutex);
            if (finishing) return;
            stop = std::move(endingAction);
            endingAction = nullptr;
        }
        if (!stop) {
            // Still building, or a second signal while the loops stop.
            std::fflush(stdout);
            _exit(0);
        }
        stop();
    }
}

}  // namespace

bool StartEndingSignals() {
    sigemptyset(&endingSet);
    sigaddset(&endingSet, SIGTERM);
    struct sigaction interrupt {};
    if (sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler != SIG_IGN) sigaddset(&endingSet, SIGINT);
    // Threads started from here on inherit the mask.
    pthread_sigmask(SIG_BLOCK, &endingSet, nullptr);
    try {
        watcher = new std::thread(Watch);
    } catch (const std::system_error& e) {
        std::printf("Server: could not start the signal watcher (%s);\n", e.what());
        std::fflush(stdout);
        return false;
    }
    return true;
}

void OnEndingSignal(std::function<void()> stop) {
    std::lock_guard lock(endingMutex);
    endingAction = std::move(stop);
}

void FinishEndingSignals() {
    if (!watcher) return;
    {
        std::lock_guard lock(endingMutex);
        finishing = true;
        endingAction = nullptr;
    }
    // A signal meant for the watcher alone wakes its sigwait.
    pthread_kill(watcher->native_handle(), SIGTERM);
    watcher->join();
    delete watcher;
    watcher = nullptr;
}

}  // namespace net
