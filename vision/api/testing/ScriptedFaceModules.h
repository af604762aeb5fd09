#pragma once
// Scripted doubles of the face module and of its attribute module.

#include <cstdint>
#include <functional>
#include <vector>

#include "vision/api/FaceApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedFaceModule : public ScriptedModule {
public:
    ScriptedFaceModule();
    ~ScriptedFaceModule();

    // What FS_DoPredict writes (face_count included).
    AIFaceInfo faces{};
    // The image size `faces` are given at.  When set, each prediction scales
    // them to the image it is handed, as a detector answers in the pixels of
    // the image it read.
    int32_t facesWidth = 0;
    int32_t facesHeight = 0;
    AIFaceOcclusionInfo occlusion{};
    // Masks answered by the three mask queries, one entry per face of `faces`.
    int32_t maskSize = 2;
    std::vector<uint8_t> maskBytes{1, 2, 3, 4};
    float warp[6] = {2, 4, 1, 6, 8, 1};

    // Predictions run, counted even with logging off.
    int predictCount = 0;
    uint64_t lastPredictConfig = 0;
    // On: each prediction copies the rows it was given (stride x height bytes).
    bool keepPixels = false;
    std::vector<uint8_t> lastPixels;
    // Run inside each prediction before it answers, so a test can hold a
    // caller there (for instance while another thread releases its handle).
    std::function<void()> duringPredict;

    // Fills `faces` with n faces: ids 100 + i, rectangles and points at known pixels.
    void setFaces(int32_t n);

    static ScriptedFaceModule* current();

private:
    static int32_t create(int64_t config, const char* data, int64_t size, void** handle);
    static int32_t addExtra(void* handle, int32_t config, const char* data, int64_t size);
    static int32_t addExtraFast(void* handle, const char* data, int64_t size);
    static int32_t setParam(void* handle, int32_t id, float value);
    static int32_t predict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                           int32_t stride, int32_t rotation, uint64_t config, AIFaceInfo* result);
    static int32_t occlusionInfo(void* handle, AIFaceOcclusionInfo* result);
    static int32_t mouthMask(void* handle, uint64_t config, AIFaceMaskInfo* result);
    static int32_t teethMask(void* handle, uint64_t config, AIFaceMaskInfo* result);
    static int32_t faceMask(void* handle, uint64_t config, AIFaceMaskInfo* result);
    static int32_t release(void* handle);
    static int32_t createFromPath(uint64_t config, const char* path, void** handle);
    static int32_t addExtraFromPath(void* handle, uint64_t config, const char* path);
    int32_t mask(const char* function, void* handle, uint64_t config, AIFaceMaskInfo* result);

    FaceApi m_table{};
};

class ScriptedFaceAttrModule : public ScriptedModule {
public:
    ScriptedFaceAttrModule();
    ~ScriptedFaceAttrModule();

    // What the predictions write.
    AIFaceAttrResult result{};
    int predictCount = 0;
    uint64_t lastAbility = 0;

    static ScriptedFaceAttrModule* current();

private:
    static int32_t create(int32_t config, const char* data, int64_t size, void** handle);
    static int32_t loadModel(void* handle, int32_t kind, const char* data, int64_t size);
    static int32_t predict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                           int32_t stride, const AIFaceInfoBase* face, uint64_t ability, AIFaceAttrResult* out);
    static int32_t predictBatch(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                int32_t stride, const AIFaceInfoBase* faces, int32_t count, uint64_t ability,
                                AIFaceAttrResult* out);
    static int32_t release(void* handle);
    static int32_t createFromPath(uint64_t config, const char* path, void** handle);

    FaceAttrApi m_table{};
};

}  // namespace testing
}  // namespace vision
