#pragma once
// The network thread's loop as the tests drive it: the programs run their
// steps through the reconnecting wrappers, which never end on a lost link.
#include <condition_variable>

#include "server_link.h"
#include "thread_safety.h"

// `step(link, store)` over and over while the link is up and nobody asked to
// stop; once even without a link, which lets a step empty what is pending.
template <class Store, class Step>
void StreamWhileConnected(ServerLink& link, Store& store, Step step) {
    do {
        {
            MutexLock lock(store.sceneMutex);
            if (store.stopStreaming) return;
        }
        step(link, store);
    } while (link.IsConnected());
}

// What StopStreaming does for vexo_9's store, for a store with another wake-up.
template <class Store>
void AskToStop(Store& store, std::condition_variable_any& wake) {
    {
        MutexLock lock(store.sceneMutex);
        store.stopStreaming = true;
    }
    wake.notify_all();
}
