/*
 * Keeps copies of camera and light, refills the scene buffer when one of them changes, and counts
 * each upload. Object buffers go through a cache that sees only a counting wrapper around the
 * uploader, so its fills reach the same counter.
 */
#include "editions/CountedUniformBlocks.h"

namespace {

// Every fill of an object's buffer is one upload; creating the name is not.
class CountingObjectUploader final : public BlockUploader {
public:
    CountingObjectUploader(BlockUploader& inner, int& uploads) : inner(inner), uploads(uploads) {}
    unsigned CreateBuffer() override { return inner.CreateBuffer(); }
    void Fill(unsigned buffer, const CSceneObject& object) override
    {
        ++uploads;
        inner.Fill(buffer, object);
    }

private:
    // Both references are borrowed; the wrapper lives for one PrepareObject call.
    BlockUploader& inner;
    int& uploads;
};

}  // namespace

void CountedUniformBlocks::Init(UniformUploader& uploader)
{
    sceneBuffer = uploader.CreateSceneBuffer(cameraCopy, lightCopy);
    ++uploads;
}

void CountedUniformBlocks::SyncCamera(CCamera& camera, UniformUploader& uploader)
{
    if (cameraCopy == camera)
        return;
    // Copied before the refill, which reads the copies. A moved camera with 10 known objects
    // prepared again costs 1 + 10 uploads.
    cameraCopy = camera;
    uploader.RefillSceneBuffer(sceneBuffer, cameraCopy, lightCopy);
    ++uploads;
    objectBuffers.MarkAllDirty();
}

void CountedUniformBlocks::SyncLight(const CLight& light, UniformUploader& uploader)
{
    if (lightCopy == light)
        return;
    lightCopy = light;
    uploader.RefillSceneBuffer(sceneBuffer, cameraCopy, lightCopy);
    ++uploads;
    objectBuffers.MarkAllDirty();
}

unsigned CountedUniformBlocks::PrepareObject(const CSceneObject& object, UniformUploader& uploader)
{
    CountingObjectUploader counting(uploader, uploads);
    return objectBuffers.Prepare(object, counting);
}
