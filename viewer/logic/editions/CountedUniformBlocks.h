#pragma once
// The renderer's copies of camera and light with the two kinds of uniform
// buffers they feed, counting every buffer creation and refill (vexo_06 shows
// the count in its title).
#include "camera/Camera.h"
#include "light/Light.h"
#include "scene/ObjectBufferCache.h"

// The graphics side: a GL renderer uploads, a test counts.
class UniformUploader : public BlockUploader {
public:
    virtual unsigned CreateSceneBuffer(CCamera& camera, const CLight& light) = 0;
    virtual void RefillSceneBuffer(unsigned buffer, CCamera& camera, const CLight& light) = 0;

protected:
    ~UniformUploader() = default;
};

class CountedUniformBlocks {
public:
    explicit CountedUniformBlocks(const CLight& light) : lightCopy(light) {}

    // Creates the scene buffer from the copies as they are.
    void Init(UniformUploader& uploader);
    // A camera or light that differs from the copy is taken over, refills the
    // scene buffer and marks every object's buffer dirty.
    void SyncCamera(CCamera& camera, UniformUploader& uploader);
    void SyncLight(const CLight& light, UniformUploader& uploader);
    // The object's buffer, created on first sight, refilled when dirty or changed.
    unsigned PrepareObject(const CSceneObject& object, UniformUploader& uploader);

    int UploadCount() const { return uploads; }
    unsigned SceneBuffer() const { return sceneBuffer; }
    std::size_t CachedObjects() const { return objectBuffers.Size(); }

    CCamera cameraCopy;
    CLight lightCopy;

private:
    ObjectBufferCache objectBuffers;
    unsigned sceneBuffer = 0;
    int uploads = 0;
};
