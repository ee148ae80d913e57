#include "vexo_9/stream_step.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "link/batch_pace.h"
#include "scene/node_range.h"

namespace {

// A new node list is asked for once the camera moved this far, or when every
// known node has been asked for.
constexpr float kNodesAgainAfter = 25.0f;

bool InRange(const CSceneNode& node, const Vec3& target) { return GroundDistance(node, target) <= kStreamRadius; }

float GroundSpan(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Under sceneMutex: nodes named in the list that the store does not know, as wanted.
void AddAnnounced(CSceneStore& store, const std::vector<wire::NodeRecord>& reply) REQUIRES(store.sceneMutex) {
    const int before = store.nodesTotal;
    for (const wire::NodeRecord& record : reply) {
        const std::int32_t id = std::int32_t(record.id);
        // A known node keeps the box it arrived with.
        if (store.nodes.count(id)) continue;
        if (store.nodes.size() >= store.budget.nodes) break;
        ++store.nodesTotal;
        CSceneNode& node = store.nodes[id];
        node.id = id;
        node.center = {record.centre[0], record.centre[1], record.centre[2]};
        node.aabbHalf = {record.halfExtents[0], record.halfExtents[1], record.halfExtents[2]};
        node.state = NodeState::Wanted;
        node.announced = true;
    }
    // The nearest new nodes come first, in a batch no larger than the link took.
    if (store.nodesTotal != before) store.batchNodes = std::min(store.batchNodes, kNodesPerRequest);
}

bool SameBox(const CSceneNode& node, const wire::NodeRecord& record) {
    return node.center.x == record.centre[0] && node.center.y == record.centre[1] &&
           node.center.z == record.centre[2] && node.aabbHalf.x == record.halfExtents[0] &&
           node.aabbHalf.y == record.halfExtents[1] && node.aabbHalf.z == record.halfExtents[2];
}

// Under sceneMutex, after a reconnect: a held node that the new server does
// not list with the same box and object count is not its node, and goes.
void ForgetUnconfirmed(CSceneStore& store, const std::vector<wire::NodeRecord>& reply) REQUIRES(store.sceneMutex) {
    std::unordered_map<std::int32_t, const wire::NodeRecord*> listed;
    for (const wire::NodeRecord& record : reply) listed.emplace(std::int32_t(record.id), &record);
    for (auto it = store.nodes.begin(); it != store.nodes.end();) {
        const auto found = listed.find(it->first);
        const CSceneNode& node = it->second;
        // A count of 0 is not told; a node held whole must hold what is announced.
        const bool confirmed = found != listed.end() && node.announced && SameBox(node, *found->second) &&
                               (found->second->objectCount == 0 || node.state != NodeState::Held ||
                                node.objects.size() == found->second->objectCount);
        if (confirmed || node.state == NodeState::Requested) {
            ++it;
        } else {
            ForgetNode(store, it++);
        }
    }
}

// Under sceneMutex: a refused node is asked for again once the camera has
// moved on from where it was refused (it may be among the nearest now), so a
// full store standing still does not ask for it over and over.
void RetryRefused(CSceneStore& store, const Vec3& target) REQUIRES(store.sceneMutex) {
    for (auto& [id, node] : store.nodes)
        if (node.state == NodeState::Refused && GroundSpan(target, node.refusedAt) >= kNodesAgainAfter)
            node.state = NodeState::Wanted;
}

// Under sceneMutex: the wanted nodes nearest the target, marked as requested;
// wanted nodes the camera has left are forgotten, so they are named again
// when it comes back.
std::vector<std::int32_t> TakeNearestWanted(CSceneStore& store, const Vec3& target) REQUIRES(store.sceneMutex) {
    RetryRefused(store, target);
    std::vector<std::pair<float, std::int32_t>> wanted;
    for (auto it = store.nodes.begin(); it != store.nodes.end();) {
        CSceneNode& node = it->second;
        if (node.state != NodeState::Wanted) {
            ++it;
            continue;
        }
        const float distance = GroundDistance(node, target);
        if (distance > kStreamRadius) {
            ForgetNode(store, it++);
            continue;
        }
        wanted.emplace_back(distance, node.id);
        ++it;
    }
    const std::size_t take = std::min(wanted.size(), store.batchNodes);
    std::partial_sort(wanted.begin(), wanted.begin() + std::ptrdiff_t(take), wanted.end());
    std::vector<std::int32_t> ids;
    ids.reserve(take);
    for (std::size_t i = 0; i < take; ++i) {
        ids.push_back(wanted[i].second);
        store.nodes.at(wanted[i].second).state = NodeState::Requested;
    }
    return ids;
}

bool AnyWanted(const CSceneStore& store) REQUIRES(store.sceneMutex) {
    return std::any_of(store.nodes.begin(), store.nodes.end(),
                       [](const auto& entry) { return entry.second.state == NodeState::Wanted; });
}

}  // namespace

void StreamStep(ServerLink& link, CSceneStore& store) {
    Vec3 target;
    bool askNodes = true;
    {
        MutexLock lock(store.sceneMutex);
        if (!store.pendingObjects.empty()) {
            while (!store.pendingObjects.empty() && !store.stopStreaming) store.pendingTaken.wait(lock);
            return;
        }
        target = store.networkCamera.target;
        askNodes = !store.nodesAsked || GroundSpan(target, store.nodesAskedAt) >= kNodesAgainAfter || !AnyWanted(store);
    }

    std::vector<wire::NodeRecord> reply;
    if (askNodes) {
        reply = link.RequestNodes(target.x, target.y, target.z, kStreamRadius);
        if (!link.IsConnected()) return;
    }

    std::vector<std::int32_t> ids;
    {
        MutexLock lock(store.sceneMutex);
        if (askNodes) {
            store.nodesAsked = true;
            store.nodesAskedAt = target;
            if (store.confirmHeld) ForgetUnconfirmed(store, reply);
            store.confirmHeld = false;
            AddAnnounced(store, reply);
        }
        ids = TakeNearestWanted(store, store.networkCamera.target);
    }

    const auto asked = std::chrono::steady_clock::now();
    std::vector<ObjectRecordBytes> objects = link.RequestNodeObjects(ids);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    MutexLock lock(store.sceneMutex);
    const Vec3 now = store.networkCamera.target;
    const bool lost = !link.IsConnected();
    // The next batch follows what this one showed of the link.
    if (!ids.empty()) store.batchNodes = NextBatchNodes(store.batchNodes, kMostNodesPerRequest, took, lost);
    // Nodes whose reply never came are wanted again; those the camera left
    // while their reply was on its way are not applied.
    std::vector<std::int32_t> stale;
    for (std::int32_t id : ids) {
        auto node = store.nodes.find(id);
        if (node == store.nodes.end() || node->second.state != NodeState::Requested) continue;
        if (lost) {
            node->second.state = NodeState::Wanted;
        } else if (!InRange(node->second, now)) {
            stale.push_back(id);
            ForgetNode(store, node);
        } else {
            node->second.state = NodeState::Held;
        }
    }
    if (lost) return;
    std::sort(stale.begin(), stale.end());
    for (const ObjectRecordBytes& record : objects) {
        wire::ByteReader reader(record);
        const std::int32_t nodeId = std::int32_t(wire::ObjectRecord::Read(reader).nodeId);
        if (!std::binary_search(stale.begin(), stale.end(), nodeId)) store.pendingObjects.push_back(record);
    }
}
