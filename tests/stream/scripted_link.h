#pragma once
// A viewer's link connected to a scripted server, and the store that a
// streaming step fills: the fixture of every streaming test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fake_server.h"
#include "scene/scene_object.h"
#include "server_link.h"
#include "thread_safety.h"

struct ScriptedLink : ::testing::Test {
    void Start(std::vector<ScriptStep> script) {
        server = std::make_unique<FakeServer>(std::move(script));
        // Short, so that a test of a silent server ends soon.
        link.silenceTimeout = std::chrono::milliseconds(300);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(link.Connect("127.0.0.1", server->Port()));
        connectLog = testing::internal::GetCapturedStdout();
    }
    std::unique_ptr<FakeServer> server;
    ServerLink link;
    std::string connectLog;
};

template <class Store>
struct ScriptedStream : ScriptedLink {
    std::size_t Pending() {
        MutexLock lock(store.sceneMutex);
        return store.pendingObjects.size();
    }
    Store store;
};

// A model factory for the tests: objects without meshes.
inline CSceneObject PlainObject(const std::string&) { return CSceneObject{}; }
