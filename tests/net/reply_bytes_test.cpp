// Replies made of records encoded once at start-up must be byte for byte what
// encoding every record for every reply gives.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "../generator/area_brute_force.h"
#include "describe.h"
#include "message_framing.h"
#include "payloads.h"
#include "request_handler.h"
#include "../generator/town_fixture.h"
#include "town_build.h"
#include "town_files.h"
#include "used_reply_buffer.h"

namespace net {
namespace {

// Each reply assembled field by field, each record described and encoded anew.
class EncodeEveryTime {
public:
    // Both scenes are kept by reference, so they must outlive this object. The node directory is
    // built from the town alone; the demo scene is read just for WholeScene.
    EncodeEveryTime(const object::ServerScene& demo, const object::ServerScene& town, int32_t limit)
        : demo_(demo), town_(town), limit_(limit), nodes_(BuildNodeDirectory(town)) {}

    // Needs a whole, well-formed request, because the parse result is used without a check. Types
    // that have no case here, the greeting among them, give an empty vector; for an unknown type
    // that is also what the handler must answer.
    std::vector<uint8_t> Reply(const std::vector<uint8_t>& request) const {
        auto message = wire::ParseMessage(request);
        wire::ByteReader in(message->payload);
        const uint8_t type = message->header.type;
        // The payload opens with room for the count and the records are appended after it, so the
        // count can be filled in last without moving anything.
        std::vector<uint8_t> payload(wire::kCountSize);
        // Written once the records are in, whatever their number.
        uint32_t count = 0;
        switch (static_cast<wire::MessageType>(type)) {
            case wire::MessageType::WholeScene:
                count = uint32_t(demo_.GetAllObjects().size());
                for (const object::SceneObject& o : demo_.GetAllObjects()) Append(payload, RecordOf(o));
                break;
            case wire::MessageType::Area: {
                const wire::PointRadius p = wire::PointRadius::Read(in);
                const auto found = town_testing::BruteForceArea(town_, p.x, p.y, p.z, p.radius, limit_);
                count = uint32_t(found.size());
                for (const object::SceneObject* o : found) Append(payload, RecordOf(*o));
                break;
            }
            case wire::MessageType::Nodes: {
                const wire::PointRadius p = wire::PointRadius::Read(in);
                const auto found = nodes_.NodesAround(p.x, p.z, p.radius);
                count = uint32_t(found.size());
                for (const NodeDirectory::Node& n : found) {
                    // The vector starts zeroed and the writer fills 32 of the record's 36 bytes:
                    // the id, six floats and the object count. The last four stay 0.
                    std::vector<uint8_t> bytes(wire::NodeRecord::kSize);
                    wire::ByteWriter w(bytes);
                    w.U32(n.id);
                    for (float v : n.centre) w.F32(v);
                    for (float v : n.halfExtents) w.F32(v);
                    w.U32(n.objectCount);
                    payload.insert(payload.end(), bytes.begin(), bytes.end());
                }
                break;
            }
            case wire::MessageType::NodeObjects: {
                for (uint32_t nodeId : wire::ReadNodeIdList(in)) {
                    // A node listed twice has its objects written twice, so count goes up per
                    // record and cannot be taken from the length of the id list.
                    for (uint32_t id : nodes_.ObjectsOf(nodeId)) {
                        wire::ObjectRecord r = RecordOf(*town_.FindObject(id));
                        // Set before Append encodes the record, so that the bytes carry the node
                        // under which the object was asked for.
                        r.nodeId = nodeId;
                        Append(payload, r);
                        ++count;
                    }
                }
                break;
            }
            default:
                return {};
        }
        wire::ByteWriter(payload).U32(count);
        return wire::FrameMessage(0, type, payload);
    }

    const NodeDirectory& Nodes() const { return nodes_; }

private:
    static void Append(std::vector<uint8_t>& payload, const wire::ObjectRecord& r) {
        const auto bytes = r.Encode();
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }

    const object::ServerScene& demo_;
    const object::ServerScene& town_;
    int32_t limit_;
    NodeDirectory nodes_;
};

// The files member is declared first and therefore destroyed last, after both scenes that were
// built from it.
struct BuiltTown {
    town_testing::Town files;
    std::unique_ptr<object::ServerScene> demo, town;

    BuiltTown(int32_t seed, int size) {
        net_testing::WriteTownFiles(files.folder);
        files.settings.seed = seed;
        files.settings.fieldWidth = files.settings.fieldHeight = size;
        // Swallows what loading and building print. The capture has to be ended below, since gtest
        // allows one capture of stdout at a time.
        testing::internal::CaptureStdout();
        files.Load();
        auto ctx = files.Context();
        demo = town::BuildDemoScene(ctx, files.folder.path());
        town = town::GenerateTown(ctx, 50);
        testing::internal::GetCapturedStdout();
    }
};

// Runs one request through the handler with a cap of 64 MiB and copies the reply into a plain
// vector, so that it can be compared with the reference.
std::vector<uint8_t> Answer(const RequestHandler& h, const std::vector<uint8_t>& request) {
    Query q;
    q.message = request;
    ReplyBytes reply = net_testing::UsedReplyBuffer();
    h.HandleQuery(q, size_t{1} << 26, reply);
    return {reply.begin(), reply.end()};
}

TEST(ReplyBytes, SameAsEncodingEveryRecordForEveryReply) {
    constexpr int32_t kNoCap = std::numeric_limits<int32_t>::max();
    // The limits include 0, a small 7 and no cap at all, so area replies are compared empty, cut
    // short and complete.
    const struct {
        int32_t seed;
        int size;
        int32_t limit;
    } towns[] = {{1, 12, 100}, {4242, 24, 7}, {20180504, 30, 3000}, {99, 20, kNoCap}, {5, 16, 0}};
    // Besides ordinary circles there are a far-off point, a radius of 0, one wider than the town
    // and a negative one. Handler and brute force must agree there too, in content and in order.
    const wire::PointRadius points[] = {
        {0, 0, 0, 600},   {0, 0, 0, 40},        {30, 0, -45, 80}, {-120, 7, 60, 35}, {5000, 0, 5000, 100},
        {0, 100, 0, 150}, {12.5f, 0, 12.5f, 0}, {0, 0, 0, 1e9f},  {0, 0, 0, -1},
    };
    for (const auto& t : towns) {
        BuiltTown built(t.seed, t.size);
        ASSERT_GT(built.town->GetAllObjects().size(), 50u);
        const RequestHandler handler(*built.demo, *built.town, t.limit);
        const EncodeEveryTime reference(*built.demo, *built.town, t.limit);
        std::vector<std::vector<uint8_t>> requests = {wire::GreetingRequest(), wire::WholeSceneRequest(),
                                                      wire::FrameMessage(0, 9)};
        for (const wire::PointRadius& p : points) {
            requests.push_back(wire::AreaRequest(p));
            requests.push_back(wire::NodesRequest(p));
        }
        // Every node, one repeated, one unknown.
        std::vector<uint32_t> all;
        for (uint32_t n = 0; n < reference.Nodes().NodeCount(); ++n) all.push_back(n);
        requests.push_back(wire::NodeObjectsRequest(all));
        // Node 3 must come twice, the unknown id must add nothing, and node 0 must follow although
        // its id is lower.
        requests.push_back(wire::NodeObjectsRequest(std::vector<uint32_t>{3, 3, 1u << 30, 0}));

        for (const std::vector<uint8_t>& request : requests) {
            const std::vector<uint8_t> reply = Answer(handler, request);
            // Byte 10 is the type. The reference has no greeting, so for type 0 the reply stands
            // in as its own expectation and the size decides: 11 header bytes and 128 of payload.
            std::vector<uint8_t> expected = request[10] == 0 ? reply : reference.Reply(request);
            if (request[10] == 0) {
                EXPECT_EQ(reply.size(), 139u);
            }
            // Ends the test on a size mismatch, because the copy below writes into expected on the
            // strength of the reply's length.
            ASSERT_EQ(reply.size(), expected.size()) << "seed " << t.seed << " type " << int(request[10]);
            // The counter is the codec's, not the records'.
            if (reply.size() >= 2) std::copy(reply.begin(), reply.begin() + 2, expected.begin());
            // Compared as a bool, so a mismatch prints the seed and type instead of two whole
            // buffers.
            EXPECT_TRUE(reply == expected) << "seed " << t.seed << " type " << int(request[10]);
        }
    }
}

}  // namespace
}  // namespace net
