#pragma once
// 2-D and cube textures read with DevIL, uploaded with mipmaps; the sampling
// state is set anew on every Bind.
#include <GL/glew.h>
#include <cstdint>
#include <string>

// File names longer than this are refused (the texture becomes the placeholder).
inline constexpr size_t kMaxTexturePath = 255;
// Larger than any image file a texture needs; a larger one is refused unread.
inline constexpr std::uint64_t kMaxTextureFileBytes = std::uint64_t(64) << 20;

class CTexture final {
public:
    GLuint texture = 0;

    // A missing or unreadable image gives a 2 x 2 mid-grey placeholder.
    virtual void Load(const std::string& path);
    virtual void Bind(GLenum unit);
};

class CCubeTexture final {
public:
    GLuint texture = 0;

    // Reads basePath + "_Right.png", "_Left.png", "_Up.png", "_Down.png",
    // "_Back.png", "_Front.png" into +X, -X, +Y, -Y, +Z, -Z.
    virtual void Load(const std::string& basePath);
    virtual void Bind(GLenum unit);
};

// The maximum anisotropy CTexture::Bind sets from now on (8 unless changed).
void SetTownTextureAnisotropy(float anisotropy);
// Whether CCubeTexture::Bind minifies between mipmaps (trilinear) or from the
// full-size faces alone (linear; the default, see SkyMipmapped in texture.cpp).
void SetSkyMipmapped(bool mipmapped);

void LoadResource(CTexture& texture, const std::string& path);
void LoadResource(CCubeTexture& texture, const std::string& basePath);
