/*
 * Grows a box over the vertex positions, stepping over the normals and texture coordinates between
 * them; a mesh without vertices leaves it marked empty.
 */
#include "obj/obj_bounds.h"

#include <algorithm>

ObjBounds BoundsOf(const ObjGeometry& geometry) {
    ObjBounds bounds;
    for (std::size_t i = 0; i + 3 <= geometry.vertices.size(); i += kObjFloatsPerVertex) {
        const Vec3 p{geometry.vertices[i], geometry.vertices[i + 1], geometry.vertices[i + 2]};
        // The first position seeds both corners; starting from the zero defaults would pull the
        // origin into the box.
        if (bounds.empty) {
            bounds.min = bounds.max = p;
            bounds.empty = false;
            continue;
        }
        bounds.min = {std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y), std::min(bounds.min.z, p.z)};
        bounds.max = {std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y), std::max(bounds.max.z, p.z)};
    }
    return bounds;
}
