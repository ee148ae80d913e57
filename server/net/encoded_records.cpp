/*
 * Describes scene objects in order and appends each encoded record to one buffer reserved up
 * front, so a record's place follows from its index.
 */
#include "encoded_records.h"

#include "describe.h"

namespace net {

EncodedRecords::EncodedRecords(std::span<const object::SceneObject> objects) {
    bytes_.reserve(objects.size() * wire::ObjectRecord::kSize);
    for (const object::SceneObject& o : objects) {
        wire::ObjectRecord r;
        object::Describe(o, r);
        Append(r);
    }
}

void EncodedRecords::Append(const wire::ObjectRecord& record) {
    const auto bytes = record.Encode();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

}  // namespace net
