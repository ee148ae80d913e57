/*
 * Drives the streaming steps of vexo_08 and vexo_06 against a server in the same process that
 * plays back a script. The fixture's Start takes the replies in order; each step then sends one
 * request and consumes the next entry, and the tests compare what reached the store or the object
 * map and what bytes the server received. Area steps fill pendingObjects, whole-scene steps write
 * straight into an ObjectMap. Steps run on the test's own thread, so a step that failed to return
 * would hang the test, and the order of calls must follow the order of the script.
 */
#include <gtest/gtest.h>

#include "vexo_08/area_streaming.h"
#include "fake_server.h"
#include "scripted_link.h"
#include "stream_loops.h"
#include "vexo_06/whole_scene_step.h"

namespace {

using Action = ScriptStep::Action;
using namespace std::chrono_literals;

using EditionLink = ScriptedStream<CAreaSceneStore>;

// The second reply must replace the first: appending would leave 3 + 1 = 4 records pending instead
// of 1.
TEST_F(EditionLink, AreaRequestAroundTheTargetReplacesThePendingRecords) {
    Start({{Action::Reply, ObjectList({TownObject(1, 0), TownObject(2, 0), TownObject(3, 0)})},
           {Action::Reply, ObjectList({TownObject(4, 0)})}});
    store.networkCamera.target = {1.5f, 0.0f, -2.0f};
    AreaStep(link, store);
    EXPECT_EQ(Pending(), 3u);
    AreaStep(link, store);
    EXPECT_EQ(Pending(), 1u);

    const std::vector<Bytes> requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    Bytes point;
    // Only the first three floats come from the camera target set above; the 600 is supplied by
    // the streaming code. Four floats make 16 bytes, and with the 11 bytes that precede a
    // message's payload the request is 27 long.
    for (float v : {1.5f, 0.0f, -2.0f, 600.0f}) PutF32(point, v);
    EXPECT_EQ(requests[0], Message(2, point));
    EXPECT_EQ(requests[0].size(), 27u);
}

TEST_F(EditionLink, ARecordListBeyond64MiBGivesUpTheConnection) {
    Bytes huge;
    // A record takes 96 bytes, so 64 MiB holds 699050 whole ones. One more makes 699051 * 96 =
    // 67108896 bytes, 32 over the limit.
    PutU32(huge, (64u << 20) / 96 + 1);
    // The reply carries the count and not one record, so the refusal has to rest on the announced
    // count, before any record is read.
    Start({{Action::Reply, Message(2, huge)}});
    testing::internal::CaptureStdout();
    // Two leftover records make the final check meaningful: Pending() can reach 0 only if giving
    // up the connection clears them.
    store.pendingObjects.resize(2);
    StreamWhileConnected(link, store, AreaStep);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_NE(console.find("reply too large"), std::string::npos) << console;
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(EditionLink, ASilentServerEndsTheStreamingAfterTheTimeOut) {
    Start({{Action::Silent, {}}});
    testing::internal::CaptureStdout();
    StreamWhileConnected(link, store, AreaStep);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(link.IsConnected());
}

// vexo_08 follows a restarted server as vexo_9 does, with vexo_9's lines.
TEST(AreaReconnect, ALostServerIsGreetedAgainAndTheAreaStreamsOn) {
    // The script spans two connections: greeting, a list of one and a close, then a second
    // greeting and a list of two. The five calls of ReconnectingAreaStep below use up one entry
    // each.
    FakeServer server({{Action::Reply, GreetingReply()},
                       {Action::Reply, ObjectList({TownObject(1, 0)})},
                       {Action::Close, {}},
                       {Action::Reply, GreetingReply()},
                       {Action::Reply, ObjectList({TownObject(2, 0), TownObject(3, 0)})}});
    ServerLink link;
    link.silenceTimeout = 2s;
    CAreaSceneStore store;
    ReconnectingLink reconnect(link, "127.0.0.1", server.Port());
    using Phase = LinkStatus::Phase;
    EXPECT_EQ(reconnect.Status().phase, Phase::Connecting);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReconnectingAreaStep(reconnect, link, store));  // connects and greets
    EXPECT_EQ(reconnect.Status().phase, Phase::Connected);
    // The start-up text is taken out here so that the exact comparison further down sees only the
    // lines of the loss and the reconnection.
    const std::string startUp = testing::internal::GetCapturedStdout();
    EXPECT_NE(startUp.find("Connection is established.\nWelcome to the Voln Server"), std::string::npos) << startUp;

    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReconnectingAreaStep(reconnect, link, store));
    // A lost server still gives true, meaning the caller should keep stepping; false is kept for a
    // requested stop, as the next test shows.
    EXPECT_TRUE(ReconnectingAreaStep(reconnect, link, store));  // the server goes
    EXPECT_FALSE(link.IsConnected());
    // Taken before the next step, because that step waits until nextAttempt has passed and then
    // moves the phase back to Connected.
    const LinkStatus lost = reconnect.Status();
    EXPECT_EQ(lost.phase, Phase::Lost);
    EXPECT_GT(lost.nextAttempt, ReconnectState::Clock::now()) << "a status line can count down to it";
    EXPECT_TRUE(ReconnectingAreaStep(reconnect, link, store));  // waits, reconnects, greets
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(reconnect.Status().phase, Phase::Connected);
    EXPECT_TRUE(ReconnectingAreaStep(reconnect, link, store));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ReconnectLines(server.Port(), "closed by the server"));
    MutexLock lock(store.sceneMutex);
    // Two records, not three: the list from the second connection took the place of the single
    // object received before the loss.
    EXPECT_EQ(store.pendingObjects.size(), 2u);
}

TEST(AreaReconnect, StoppingEndsTheWaitForTheNextAttempt) {
    ServerLink link;
    CAreaSceneStore store;
    ReconnectingLink reconnect(link, "127.0.0.1", 1);  // nobody listens on port 1
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReconnectingAreaStep(reconnect, link, store));  // no server: waits to try again
    testing::internal::GetCapturedStdout();
    // The stop is requested before the step starts, so the step has to notice a request already
    // made, not just a wake-up that arrives during its wait.
    AskToStop(store, store.stopped);
    EXPECT_FALSE(ReconnectingAreaStep(reconnect, link, store));
}

TEST(AreaStreamingOffline, WithoutAConnectionNothingIsSentAndPendingIsEmptied) {
    ServerLink link;
    CAreaSceneStore store;
    store.pendingObjects.resize(4);
    StreamWhileConnected(link, store, AreaStep);
    EXPECT_TRUE(store.pendingObjects.empty());
}

// Records are matched by id: the second reply moves object 1 from x = 1 to x = 8 and the map stays
// at two entries instead of growing to four. The third step meets the close and the fourth an
// already dropped link; both return 0 and leave the map alone.
TEST_F(EditionLink, WholeSceneIsAskedForAndAppliedAtEveryStep) {
    Start({{Action::Reply, ObjectList({TownObject(1, 0, 1.0f), TownObject(2, 0)})},
           {Action::Reply, ObjectList({TownObject(1, 0, 8.0f), TownObject(2, 0)})},
           {Action::Close, {}}});
    ObjectMap objects;
    EXPECT_EQ(WholeSceneStep(link, objects, PlainObject), 2u);
    EXPECT_EQ(WholeSceneStep(link, objects, PlainObject), 2u);
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].modelMatrix.m[3][0], 8.0f);
    EXPECT_EQ(server->Requests()[0], Message(1, {}));

    testing::internal::CaptureStdout();
    EXPECT_EQ(WholeSceneStep(link, objects, PlainObject), 0u);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(link.IsConnected()) << "a closed connection clears the connected flag";
    EXPECT_EQ(WholeSceneStep(link, objects, PlainObject), 0u);
    EXPECT_EQ(objects.size(), 2u) << "the viewer goes on with what it has";
}

TEST_F(EditionLink, AWholeSceneLargerThanOneSocketBufferArrivesInPieces) {
    std::vector<Bytes> records;
    // 20000 records of 96 bytes are about 1.9 MB. Each id doubles as the x position, so the last
    // record shows that the pieces were joined without a shift.
    for (std::int32_t id = 0; id < 20000; ++id) records.push_back(TownObject(id, 0, float(id)));
    Start({{Action::Reply, ObjectList(records)}});
    ObjectMap objects;
    EXPECT_EQ(WholeSceneStep(link, objects, PlainObject), 20000u);
    EXPECT_EQ(objects.size(), 20000u);
    EXPECT_EQ(objects[19999].modelMatrix.m[3][0], 19999.0f);
}

// The window's thread waits a slice at a time: a reply that drips in over
// seconds leaves the steps between free to draw, and is applied when whole.
TEST_F(EditionLink, ASlowWholeSceneIsReadOnOverTheFollowingSteps) {
    Start({{Action::Drip, ObjectList({TownObject(7, 0, 3.0f)})}});
    link.silenceTimeout = std::chrono::seconds(30);  // the 5.5 s of the drip, on a loaded machine
    ObjectMap objects;
    int emptySteps = 0;
    std::size_t applied = 0;
    // Hang guard only: 111 bytes at one every 50 ms.
    for (int step = 0; step < 400 && applied == 0 && link.IsConnected(); ++step) {
        // With a 50 ms slice most calls return 0 while bytes are still arriving. The partial reply
        // has to survive between calls, and a later call must read on without asking again. A step
        // that blocked for the whole reply would leave emptySteps at 0.
        applied = WholeSceneStep(link, objects, PlainObject, std::chrono::milliseconds(50));
        if (applied == 0) ++emptySteps;
    }
    EXPECT_EQ(applied, 1u);
    EXPECT_GT(emptySteps, 10);
    EXPECT_EQ(objects[7].modelMatrix.m[3][0], 3.0f);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(server->Requests().size(), 1u) << "one request for the whole slow reply";
}

TEST_F(EditionLink, GreetingWithCounter15) {
    // The text travels in a field of 128 bytes, here 7 letters and 121 zeros; the returned
    // greeting must end at the first zero.
    Bytes text(128, 0);
    const std::string welcome = "Welcome";
    std::copy(welcome.begin(), welcome.end(), text.begin());
    Start({{Action::Reply, Message(0, text)}});
    EXPECT_EQ(link.RequestGreeting(15), "Welcome");
    const Bytes expected{0x0F, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(server->Requests().at(0), expected);
}

}  // namespace
