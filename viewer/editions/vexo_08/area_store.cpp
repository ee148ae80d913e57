/*
 * Takes area answers from the network thread and applies them to the object map on the main
 * thread. ReplacePendingObjects stores an answer and raises a flag; IngestAreaObjects lowers the
 * flag, applies the nearest records and trims the map. In return it leaves a copy of the camera,
 * under the same mutex.
 */
#include "vexo_08/area_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "byte_reader.h"

namespace {

float GroundSpanSquared(float x, float z, const Vec3& target) {
    const float dx = x - target.x, dz = z - target.z;
    const float d = dx * dx + dz * dz;
    // A NaN would break the ordering std::nth_element relies on; as infinity it counts as farthest
    // and goes first.
    return std::isnan(d) ? INFINITY : d;
}

// The farthest objects go until the map holds at most `budget`.
void TrimFarthest(ObjectMap& objects, const Vec3& target, std::size_t budget) {
    if (objects.size() <= budget) return;
    std::vector<std::pair<float, std::int32_t>> byDistance;
    byDistance.reserve(objects.size());
    for (const auto& [id, object] : objects)
        byDistance.emplace_back(GroundSpanSquared(object.modelMatrix.m[3][0], object.modelMatrix.m[3][2], target),
                                id);
    const auto keep = byDistance.begin() + std::ptrdiff_t(budget);
    // With 5 objects and a budget of 3, the two farthest end up from `keep` on and are erased. At
    // equal distance the higher id goes.
    std::nth_element(byDistance.begin(), keep, byDistance.end());
    for (auto it = keep; it != byDistance.end(); ++it) objects.erase(it->second);
}

}  // namespace

void IngestAreaObjects(CAreaSceneStore& store, const CCamera& camera, const ObjectFactory& createFromModel) {
    MutexLock lock(store.sceneMutex);
    if (store.pendingFresh) {
        store.pendingFresh = false;
        std::vector<std::pair<float, std::size_t>> order;
        order.reserve(store.pendingObjects.size());
        for (std::size_t i = 0; i < store.pendingObjects.size(); ++i) {
            wire::ByteReader reader(store.pendingObjects[i]);
            const wire::ObjectRecord record = wire::ObjectRecord::Read(reader);
            order.emplace_back(GroundSpanSquared(record.position[0], record.position[2], camera.target), i);
        }
        // Only the nearest the budget can hold; the answer's order otherwise.
        if (order.size() > store.budgetObjects) {
            std::nth_element(order.begin(), order.begin() + std::ptrdiff_t(store.budgetObjects), order.end());
            order.resize(store.budgetObjects);
            // Back in the answer's order, so that if an id occurs twice, its later record is still
            // applied last.
            std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        }
        for (const auto& [distance, index] : order)
            ApplyObjectRecord(store.sceneObjects, store.pendingObjects[index], createFromModel,
                              RecordFields::PlacementLodAndBox);
        // Objects held from earlier answers count too: 80 held and 50 new ones under a budget of
        // 100 lose the 30 farthest.
        TrimFarthest(store.sceneObjects, camera.target, store.budgetObjects);
    }
    // Copied even without a new answer, so the next request follows the camera.
    store.networkCamera = camera;
}

void ReplacePendingObjects(CAreaSceneStore& store, std::vector<ObjectRecordBytes> records) {
    MutexLock lock(store.sceneMutex);
    store.pendingObjects = std::move(records);
    store.pendingFresh = true;
}
