#pragma once
// A small demo scene and town for the request fuzz target: a 12 x 12 grid of
// houses and road pieces, two demo objects.
#include <cstdint>

#include "scene.h"

namespace small_town {

inline const object::HalfExtents kHouse{5, 4, 5};
inline const object::HalfExtents kRoad{5.2f, 0.1f, 5.2f};

inline object::SceneObject At(uint32_t id, float x, float z, const object::HalfExtents* half) {
    object::SceneObject o;
    o.id = id;
    o.aabbHalf = half;
    o.transform[12] = x;
    o.transform[13] = (*half)[1];
    o.transform[14] = z;
    o.type = static_cast<uint8_t>(id % 8);
    o.modelName = {'h', 'o', 'u', 's', 'e'};
    return o;
}

inline void Build(object::ServerScene& demo, object::ServerScene& town) {
    demo.AddNode({0, 0, 0}, {1000, 1000, 1000});
    demo.AddObject(At(0, 0, 0, &kHouse));
    demo.AddObject(At(1, 10, -3, &kRoad));
    town.AddNodeGrid(12, 12, 50);
    uint32_t id = 2;
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 12; ++col)
            town.AddObject(At(id++, (col - 6) * 10.4986f, (row - 6) * 10.4986f, (row + col) % 3 ? &kRoad : &kHouse));
}

}  // namespace small_town
