#pragma once
// Scripted doubles of the face-GAN module and of the beauty-attribute predictor.

#include "vision/api/FaceBeautyApi.h"
#include "vision/api/FaceGanApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedFaceGanModule : public ScriptedModule {
public:
    ScriptedFaceGanModule();
    ~ScriptedFaceGanModule();
    FaceGanOutput output{};
    FaceGanInput lastInput{};
    static ScriptedFaceGanModule* current();

private:
    FaceGanApi m_table{};
    friend struct FaceGanCalls;
};

class ScriptedFaceBeautyModule : public ScriptedModule {
public:
    ScriptedFaceBeautyModule();
    ~ScriptedFaceBeautyModule();
    FaceBeautyOutput output{};
    // Adds an entry to face k's block.
    void add(int k, const char* name, float value, float score);
    static ScriptedFaceBeautyModule* current();

private:
    FaceBeautyApi m_table{};
    friend struct FaceBeautyCalls;
};

}  // namespace testing
}  // namespace vision
