/*
 * Turns queued object records into placed objects inside their nodes while holding the store to
 * its node and object budgets. An ingest pass keeps sceneMutex throughout: it first lets go of
 * nodes to make room, then decodes the records, then copies the camera and empties the queue. The
 * two counters change together with the node map, so both are only right while the lock is held.
 * Waiters on pendingTaken are woken after the lock is released, either because records were taken
 * or because streaming must stop.
 */
#include "scene/scene_store.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "scene/node_range.h"

Mat4 PlacementMatrix(const Vec3& position, float turnDegrees) {
    // The angle is negated to suit the sign layout below. With turnDegrees 90, c is about 0 and s
    // is -1, so m[0] becomes about (0, 0, -1): the x axis turns to -z.
    const float q = -turnDegrees * kDegreesToRadians;
    const float c = float(std::cos(double(q)));
    const float s = float(std::sin(double(q)));
    Mat4 m = Mat4::Identity();
    m.m[0][0] = c;
    m.m[0][2] = s;
    m.m[2][0] = -s;
    m.m[2][2] = c;
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    return m;
}

void ForgetNode(CSceneStore& store, std::map<std::int32_t, CSceneNode>::iterator node) {
    // Only announced nodes were counted in nodesTotal, so only they are taken off it. The iterator
    // must point at a node, and it is invalid after the erase.
    if (node->second.announced) --store.nodesTotal;
    store.objectsTotal -= int(node->second.objects.size());
    store.nodes.erase(node);
}

namespace {

constexpr std::size_t kNodeIdOffset = 49;

// Marks the nodes within reach as needed now and makes room for the incoming
// records, the nearest first.
void KeepWithinBudget(CSceneStore& store, const Vec3& target) REQUIRES(store.sceneMutex) {
    std::map<std::int32_t, IncomingNode> incoming;
    for (const ObjectRecordBytes& bytes : store.pendingObjects) {
        wire::ByteReader reader(bytes);
        const std::int32_t objectId = reader.I32();
        // The id's 4 bytes are already read, so skipping 45 more lands on offset 49 without
        // decoding the whole record.
        reader.Skip(kNodeIdOffset - 4);
        const std::int32_t nodeId = reader.I32();
        auto [at, first] = incoming.try_emplace(nodeId);
        const auto node = store.nodes.find(nodeId);
        if (first) {
            at->second.isNew = node == store.nodes.end();
            // A node no list announced has no box to measure: it never
            // pushes out a node within the radius.
            at->second.distance = node != store.nodes.end() && node->second.announced
                                      ? GroundDistance(node->second, target)
                                      : INFINITY;
        }
        // Records for objects already held only move them and need no room, so they are left out
        // of the tally.
        if (node == store.nodes.end() || !node->second.objects.count(objectId)) ++at->second.objects;
    }
    const float keepWithin = kStreamRadius + store.budget.margin;
    std::vector<EvictionCandidate> candidates;
    candidates.reserve(store.nodes.size());
    for (auto& [id, node] : store.nodes) {
        const float distance = GroundDistance(node, target);
        // The margin keeps a node just outside the streaming radius marked as needed, so small
        // camera moves across the edge do not age it.
        if (distance <= keepWithin) node.lastNeeded = store.ingestPasses;
        // Nodes being filled, or asked for, are not the ones to let go.
        if (incoming.count(id) || node.state == NodeState::Requested) continue;
        candidates.push_back({id, distance, node.lastNeeded, node.objects.size()});
    }
    std::vector<IncomingNode> arriving;
    arriving.reserve(incoming.size());
    for (const auto& entry : incoming) arriving.push_back(entry.second);
    // The clamp keeps a negative count from turning into a huge unsigned one.
    const std::size_t held = std::size_t(std::max(store.objectsTotal, 0));
    for (std::int32_t id : ChooseEvictions(std::move(candidates), std::move(arriving), held, store.nodes.size(),
                                           store.budget, kStreamRadius))
        ForgetNode(store, store.nodes.find(id));
}

// A node whose records were turned away is no longer complete.
void Refuse(CSceneStore& store, CSceneNode* node, const Vec3& target) {
    ++store.recordsRefused;
    // The node is null when the record's node itself found no room; then only the counter tells of
    // the refusal.
    if (node && node->announced) {
        node->state = NodeState::Refused;
        node->refusedAt = target;
    }
}

}  // namespace

void IngestObjects(CSceneStore& store, const CCamera& camera, const ObjectFactory& createFromModel) {
    bool hadRecords = false;
    {
        MutexLock lock(store.sceneMutex);
        // Counted before the budget step, so that the nodes it marks carry this pass's number.
        ++store.ingestPasses;
        KeepWithinBudget(store, camera.target);
        hadRecords = !store.pendingObjects.empty();
        for (const ObjectRecordBytes& bytes : store.pendingObjects) {
            wire::ByteReader reader(bytes);
            const wire::ObjectRecord record = wire::ObjectRecord::Read(reader);
            const std::int32_t id = std::int32_t(record.id);
            const std::int32_t nodeId = std::int32_t(record.nodeId);
            const Mat4 placement =
                PlacementMatrix({record.position[0], record.position[1], record.position[2]}, record.turn);
            auto nodeAt = store.nodes.find(nodeId);
            if (nodeAt == store.nodes.end()) {
                if (store.nodes.size() >= store.budget.nodes) {
                    Refuse(store, nullptr, camera.target);
                    continue;
                }
                // A node the network thread never announced starts out all zero.
                nodeAt = store.nodes.emplace(nodeId, CSceneNode{}).first;
                // Stamped with the current pass, as the budget step ran before this node existed.
                nodeAt->second.lastNeeded = store.ingestPasses;
            }
            CSceneNode& node = nodeAt->second;
            auto known = node.objects.find(id);
            // An object already held is updated in place, even when the store is full. With a
            // budget of 100 objects and 100 held, a record for a known id still moves it, while a
            // new id is refused.
            if (known != node.objects.end()) {
                known->second.modelMatrix = placement;
                known->second.lodLevel = record.type;
                continue;
            }
            // Checked before the factory runs, so a refused record builds no object.
            if (std::size_t(std::max(store.objectsTotal, 0)) >= store.budget.objects) {
                Refuse(store, &node, camera.target);
                continue;
            }
            ++store.objectsTotal;
            CSceneObject object = createFromModel(std::string(record.ModelName()));
            object.id = id;
            object.nodeId = nodeId;
            object.lodLevel = record.type;
            object.aabbHalf = {record.halfExtents[0], record.halfExtents[1], record.halfExtents[2]};
            object.modelMatrix = placement;
            node.objects.emplace(id, object);
        }
        store.networkCamera = camera;
        store.pendingObjects.clear();
    }
    // Notified outside the lock, so that the woken thread can take it at once. A pass that found
    // no records wakes nobody.
    if (hadRecords) store.pendingTaken.notify_all();
}

void StopStreaming(CSceneStore& store) {
    {
        MutexLock lock(store.sceneMutex);
        // Set under the lock, so that a thread between testing the flag and falling asleep cannot
        // miss the wake.
        store.stopStreaming = true;
    }
    store.pendingTaken.notify_all();
}

bool TownHeld(const CSceneStore& store) {
    // An empty store would pass the loop below, yet nothing has arrived.
    if (store.nodes.empty()) return false;
    for (const auto& [id, node] : store.nodes)
        if (node.state != NodeState::Held) return false;
    return true;
}
