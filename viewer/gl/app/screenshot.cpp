/*
 * Reads the back buffer into memory and has DevIL write it out; it needs a current GL context and
 * must run before the buffer swap, which leaves the back buffer undefined.
 */
#include "app/screenshot.h"

#include <GL/glew.h>
#include <IL/il.h>

#include <cstdio>
#include <vector>

bool SaveScreenshot(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // With the default alignment of 4, a 5-pixel row of 15 bytes would be padded to 16 and overrun
    // the tightly sized vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // GL delivers the bottom row first, which is the image's lower-left origin.
    bool ok = ilTexImage(width, height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, pixels.data()) == IL_TRUE;
    if (ok) {
        ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
        // Without this DevIL refuses to replace an existing file.
        ilEnable(IL_FILE_OVERWRITE);
        ok = ilSaveImage(path.c_str()) == IL_TRUE;
    }
    ilBindImage(0);
    ilDeleteImages(1, &image);
    if (!ok) std::printf("Screenshot %s could not be written\n", path.c_str());
    return ok;
}
