// The viewer's OBJ reader, kept apart from the GL upload.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "obj/obj_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ObjGeometry geometry = ParseObj(text);
    if (geometry.vertexCount % 3 != 0 ||
        geometry.vertices.size() != static_cast<size_t>(geometry.vertexCount) * kObjFloatsPerVertex)
        std::abort();
    return 0;
}
