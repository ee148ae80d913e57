#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "object_record.h"
#include "generator/scene_object.h"

namespace net {

// Object records encoded once, back to back: the scenes never change after
// start-up, so a reply is a header plus copies of these bytes.
class EncodedRecords {
public:
    EncodedRecords() = default;
    // Record i describes objects[i], with node id 0.
    explicit EncodedRecords(std::span<const object::SceneObject> objects);

    size_t Count() const { return bytes_.size() / wire::ObjectRecord::kSize; }
    // Records first .. first + count - 1, contiguous.
    std::span<const uint8_t> Range(size_t first, size_t count) const {
        return std::span(bytes_).subspan(first * wire::ObjectRecord::kSize, count * wire::ObjectRecord::kSize);
    }
    const uint8_t* Record(size_t i) const { return bytes_.data() + i * wire::ObjectRecord::kSize; }

private:
    void Append(const wire::ObjectRecord& record);

    std::vector<uint8_t> bytes_;
};

}  // namespace net
