#pragma once
// The box around a mesh's vertex positions, in model space.
#include "math/matrix.h"
#include "obj/obj_parser.h"

struct ObjBounds {
    Vec3 min, max;
    bool empty = true;
};

ObjBounds BoundsOf(const ObjGeometry& geometry);
