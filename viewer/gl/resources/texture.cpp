#include "resources/texture.h"

#include "files/file_text.h"

#include <IL/il.h>

#include <array>
#include <vector>

namespace {

GLfloat townAnisotropy = 8.0f;
// Anisotropic sampling of a cube map draws dashed seams along the face edges
// on Mesa llvmpipe (measured); the sky is only ever magnified, so it gains
// nothing from it.
constexpr GLfloat kCubeAnisotropy = 1.0f;
// The sky is magnified, or at the smallest scene scale minified by at most
// about a tenth, so its mipmaps add nothing to the picture; without them a
// software rasterizer skips the choice of level for every sky pixel (a third
// of the sky pass on llvmpipe, measured).
bool skyMipmapped = false;
constexpr GLenum kMaxAnisotropyEnum = 0x84FE;  // GL_TEXTURE_MAX_ANISOTROPY

// An image as GL will take it: 8-bit RGB or RGBA rows, top row first.
struct Image {
    int width = 0;
    int height = 0;
    GLenum format = GL_RGBA;
    std::vector<unsigned char> pixels;
};

Image Placeholder(int size) {
    Image image;
    image.width = image.height = size;
    image.format = GL_RGBA;
    image.pixels.assign(static_cast<size_t>(size) * size * 4, 128);
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// Decodes one file; false when it is missing, unreadable or its name too long.
// Anything but 8-bit RGB or RGBA (palette, grey, 16-bit, BGR) becomes 8-bit RGBA.
bool ReadImage(const std::string& path, Image& image) {
    if (path.size() > kMaxTexturePath) return false;
    // The image library opens the file itself: a FIFO would block it.
    if (!IsRegularFileOfAtMost(path, kMaxTextureFileBytes)) return false;
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    bool ok = ilLoadImage(NormalisePath(path).c_str()) == IL_TRUE;
    if (ok) {
        const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
        const ILint type = ilGetInteger(IL_IMAGE_TYPE);
        if (!((format == IL_RGB || format == IL_RGBA) && type == IL_UNSIGNED_BYTE))
            ok = ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) == IL_TRUE;
    }
    if (ok) {
        image.width = ilGetInteger(IL_IMAGE_WIDTH);
        image.height = ilGetInteger(IL_IMAGE_HEIGHT);
        const bool rgba = ilGetInteger(IL_IMAGE_FORMAT) == IL_RGBA;
        image.format = rgba ? GL_RGBA : GL_RGB;
        const size_t bytes = static_cast<size_t>(image.width) * image.height * (rgba ? 4 : 3);
        const auto* data = static_cast<const unsigned char*>(ilGetData());
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        ok = image.width > 0 && image.height > 0 && image.width <= maxSize && image.height <= maxSize &&
             data != nullptr && static_cast<size_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) >= bytes;
        if (ok) image.pixels.assign(data, data + bytes);
    }
    ilBindImage(0);
    ilDeleteImages(1, &name);
    return ok;
}

void UploadLevel0(GLenum target, const Image& image) {
    glTexImage2D(target, 0, GL_RGBA, image.width, image.height, 0, image.format, GL_UNSIGNED_BYTE, image.pixels.data());
}

bool HasAnisotropy() {
    static const bool present = GLEW_EXT_texture_filter_anisotropic || GLEW_ARB_texture_filter_anisotropic;
    return present;
}

void SetSampling(GLenum target, GLint wrap, bool wrapR, GLfloat anisotropy, GLint minification) {
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    if (wrapR) glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
    if (HasAnisotropy()) glTexParameterf(target, kMaxAnisotropyEnum, anisotropy);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minification);
}

}  // namespace

void CTexture::Load(const std::string& path) {
    Image image;
    if (!ReadImage(path, image)) image = Placeholder(2);
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    UploadLevel0(GL_TEXTURE_2D, image);
    glGenerateMipmap(GL_TEXTURE_2D);
}

void CTexture::Bind(GLenum unit) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetSampling(GL_TEXTURE_2D, GL_REPEAT, false, townAnisotropy, GL_LINEAR_MIPMAP_LINEAR);
}

void CCubeTexture::Load(const std::string& basePath) {
    struct Face {
        const char* suffix;
        GLenum target;
    };
    static constexpr std::array<Face, 6> kFaces = {{
        {"_Right.png", GL_TEXTURE_CUBE_MAP_POSITIVE_X},
        {"_Left.png", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
        {"_Up.png", GL_TEXTURE_CUBE_MAP_POSITIVE_Y},
        {"_Down.png", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
        {"_Back.png", GL_TEXTURE_CUBE_MAP_POSITIVE_Z},
        {"_Front.png", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z},
    }};
    std::array<Image, 6> images;
    std::array<bool, 6> read{};
    int size = 0;  // a cube map needs six square faces of one size
    for (size_t i = 0; i < kFaces.size(); ++i) {
        read[i] = ReadImage(basePath + kFaces[i].suffix, images[i]);
        if (read[i] && size == 0 && images[i].width == images[i].height) size = images[i].width;
    }
    if (size == 0) size = 2;
    for (size_t i = 0; i < kFaces.size(); ++i)
        if (!read[i] || images[i].width != size || images[i].height != size) images[i] = Placeholder(size);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (size_t i = 0; i < kFaces.size(); ++i) UploadLevel0(kFaces[i].target, images[i]);
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
}

void CCubeTexture::Bind(GLenum unit) {
    // Filter across the faces' edges, so that the sky shows no seams.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    SetSampling(GL_TEXTURE_CUBE_MAP, GL_CLAMP_TO_EDGE, true, kCubeAnisotropy,
                skyMipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
}

void SetTownTextureAnisotropy(float anisotropy) { townAnisotropy = anisotropy; }
void SetSkyMipmapped(bool mipmapped) { skyMipmapped = mipmapped; }

void LoadResource(CTexture& texture, const std::string& path) { texture.Load(path); }
void LoadResource(CCubeTexture& texture, const std::string& basePath) { texture.Load(basePath); }
