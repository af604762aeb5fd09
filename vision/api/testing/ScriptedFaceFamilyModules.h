#pragma once
// Scripted doubles of the new-landmark, avatar-drive, gaze, pet-face,
// face-fitting and head-fitting modules.  Result memory they hand out is
// counted, so tests can see it freed.

#include <cstdint>
#include <vector>

#include "vision/api/AvatarDriveApi.h"
#include "vision/api/FaceFittingApi.h"
#include "vision/api/FaceNewLandmarkApi.h"
#include "vision/api/GazeApi.h"
#include "vision/api/Head3dApi.h"
#include "vision/api/PetFaceApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedNewLandmarkModule : public ScriptedModule {
public:
    ScriptedNewLandmarkModule();
    ~ScriptedNewLandmarkModule();

    // The result count a run reports; negative: one per input face.
    int32_t resultCount = -1;
    int32_t lastInputFaces = 0;
    int liveMemory = 0;  // result and outline memory not yet freed

    static ScriptedNewLandmarkModule* current();

private:
    FaceNewLandmarkApi m_table{};
    std::vector<int32_t> m_lastIds;

    friend struct NewLandmarkCalls;
};

class ScriptedAvatarDriveModule : public ScriptedModule {
public:
    ScriptedAvatarDriveModule();
    ~ScriptedAvatarDriveModule();

    // Written by every run (its count says how many faces were driven).
    AvatarDriveOutput output{};
    int32_t lastFaceCount = 0;

    static ScriptedAvatarDriveModule* current();

private:
    AvatarDriveApi m_table{};
    friend struct AvatarDriveCalls;
};

class ScriptedGazeModule : public ScriptedModule {
public:
    ScriptedGazeModule();
    ~ScriptedGazeModule();

    std::vector<GazeInfo> infos;  // what a run reports

    static ScriptedGazeModule* current();

private:
    GazeApi m_table{};
    friend struct GazeCalls;
};

class ScriptedPetFaceModule : public ScriptedModule {
public:
    ScriptedPetFaceModule();
    ~ScriptedPetFaceModule();

    PetFaceResult result{};

    static ScriptedPetFaceModule* current();

private:
    PetFaceApi m_table{};
    friend struct PetFaceCalls;
};

class ScriptedFaceFittingModule : public ScriptedModule {
public:
    ScriptedFaceFittingModule();
    ~ScriptedFaceFittingModule();

    // Faces a run reports; negative: one per input face.
    int32_t resultFaces = -1;
    int32_t lastInputFaces = 0;
    int liveMemory = 0;
    // Per-face arrays every fitted face points at: 2 vertices, 2 landmarks
    // (x, y, depth each).
    std::vector<float> vertexes{1, 2, 3, 4, 5, 6};
    std::vector<float> landmarks{360, 320, 0.5f, 0, 1280, -0.25f};
    std::vector<float> params{0.5f, 0.25f};
    std::vector<float> uvs{0, 0, 1, 1};
    std::vector<uint16_t> flist{0, 1, 0};
    // The topology's counts (distinct, so a field filled from the wrong one shows).
    int32_t vertexNum = 1220;
    int32_t flistNum = 2300;
    int32_t landmarkTriangleNum = 170;
    int32_t landmarkNum = 240;
    int32_t paramNum = 57;

    static ScriptedFaceFittingModule* current();

private:
    FaceFittingApi m_table{};
    friend struct FaceFittingCalls;
};

class ScriptedHead3dModule : public ScriptedModule {
public:
    ScriptedHead3dModule();
    ~ScriptedHead3dModule();

    // Heads a run reports and which of them are valid.
    std::vector<bool> heads{true};
    int liveMemory = 0;
    std::vector<float> vertexes{1, 2, 3, 4, 5, 6};
    std::vector<float> points = std::vector<float>(2 * HEAD3D_LANDMARK_NUM, 1.0f);
    // The outline IDs of every slot the node passed, call after call.
    std::vector<int32_t> outlineIds;

    static ScriptedHead3dModule* current();

private:
    Head3dApi m_table{};
    friend struct Head3dCalls;
};

}  // namespace testing
}  // namespace vision
