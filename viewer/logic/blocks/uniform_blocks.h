#pragma once
// The two uniform blocks, byte for byte as the shaders declare them (std140).
#include "camera/camera.h"
#include "light/light.h"
#include "resources/material.h"

#include <cstddef>

inline constexpr unsigned kPerSceneBinding = 0;
inline constexpr unsigned kPerObjectBinding = 1;

struct PerSceneBlock {
    Mat4 projection;
    Vec4 lightAmbient;
    Vec4 lightDiffuse;
    Vec4 lightSpecular;
    Vec4 lightDirection;  // eye space
};
static_assert(sizeof(PerSceneBlock) == 128);
static_assert(offsetof(PerSceneBlock, projection) == 0);
static_assert(offsetof(PerSceneBlock, lightAmbient) == 64);
static_assert(offsetof(PerSceneBlock, lightDiffuse) == 80);
static_assert(offsetof(PerSceneBlock, lightSpecular) == 96);
static_assert(offsetof(PerSceneBlock, lightDirection) == 112);

struct PerObjectBlock {
    Mat4 modelView;
    Vec4 ambient;
    Vec4 diffuse;
    Vec4 specular;
};
static_assert(sizeof(PerObjectBlock) == 112);
static_assert(offsetof(PerObjectBlock, modelView) == 0);
static_assert(offsetof(PerObjectBlock, ambient) == 64);
static_assert(offsetof(PerObjectBlock, diffuse) == 80);
static_assert(offsetof(PerObjectBlock, specular) == 96);

// Both recompute the camera's view, as every user of the view does.
PerSceneBlock MakePerSceneBlock(CCamera& camera, const CLight& light);
PerObjectBlock MakePerObjectBlock(CCamera& camera, const Mat4& modelMatrix, const CMaterial& material);
// With a view computed once for a whole pass.
PerObjectBlock MakePerObjectBlock(const Mat4& view, const Mat4& modelMatrix, const CMaterial& material);
