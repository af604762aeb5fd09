#include "vision/api/testing/ScriptedFaceFamilyModules.h"

#include <algorithm>
#include <string>

namespace vision {
namespace testing {

namespace {

ScriptedNewLandmarkModule* g_landmark = nullptr;
ScriptedAvatarDriveModule* g_avatar = nullptr;
ScriptedGazeModule* g_gaze = nullptr;
ScriptedPetFaceModule* g_pet = nullptr;
ScriptedFaceFittingModule* g_fitting = nullptr;
ScriptedHead3dModule* g_head = nullptr;

}  // namespace

// ---- new landmarks

struct NewLandmarkCalls {
    static int32_t create(void** handle) { return g_landmark->createHandle("FaceNewLandmark_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_landmark->loadModel("FaceNewLandmark_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t release(void* handle) { return g_landmark->releaseHandle("FaceNewLandmark_ReleaseHandle", handle); }
    static FaceNewLandmarkResult* mallocResult(void*) {
        auto* self = g_landmark;
        self->log("FaceNewLandmark_MallocResultMemory()");
        if (self->answer("FaceNewLandmark_MallocResultMemory") != 0) return nullptr;
        ++self->liveMemory;
        return new FaceNewLandmarkResult{};
    }
    static void freeResult(FaceNewLandmarkResult* result) {
        g_landmark->freeCounted("FaceNewLandmark_FreeResultMemory", result, g_landmark->liveMemory);
    }
    static FaceOutlineResult* mallocOutline() {
        auto* self = g_landmark;
        self->log("FaceNewLandmark_MallocResultMemoryFaceoutline()");
        if (self->answer("FaceNewLandmark_MallocResultMemoryFaceoutline") != 0) return nullptr;
        ++self->liveMemory;
        return new FaceOutlineResult{};
    }
    static void freeOutline(FaceOutlineResult* outline) {
        g_landmark->freeCounted("FaceNewLandmark_FreeResultMemoryFaceoutline", outline, g_landmark->liveMemory);
    }
    static int32_t run(void* handle, const FaceNewLandmarkInput* input, FaceNewLandmarkResult* result) {
        auto* self = g_landmark;
        self->lastInputFaces = input ? input->face_count : -1;
        self->m_lastIds.clear();
        for (int32_t i = 0; input && i < input->face_count && i < AI_MAX_FACE_NUM; ++i) {
            self->m_lastIds.push_back(input->faces[i].id);
        }
        self->log("FaceNewLandmark_DO(handle=" + self->name(handle) +
                  ", faces=" + std::to_string(self->lastInputFaces) + ")");
        const int32_t code = self->answer("FaceNewLandmark_DO");
        if (code == 0 && result) result->count = self->resultCount >= 0 ? self->resultCount : self->lastInputFaces;
        return code;
    }
    static int32_t outline(FaceNewLandmarkResult* result, void* handle, FaceOutlineResult* outline) {
        auto* self = g_landmark;
        self->log("FaceNewLandmark_GetOutlineInfo(handle=" + self->name(handle) + ")");
        const int32_t code = self->answer("FaceNewLandmark_GetOutlineInfo");
        if (code != 0 || !result || !outline) return code;
        outline->count = std::min<int32_t>(result->count, AI_MAX_FACE_NUM);
        for (int32_t i = 0; i < outline->count; ++i) {
            outline->faces[i].id = i < static_cast<int32_t>(self->m_lastIds.size()) ? self->m_lastIds[size_t(i)] : -1;
            for (int p = 0; p < FACE_OUTLINE_POINT_NUM; ++p) {
                outline->faces[i].points[p] = {static_cast<float>(p), static_cast<float>(2 * p)};
            }
        }
        return 0;
    }
};

ScriptedNewLandmarkModule::ScriptedNewLandmarkModule() {
    m_table.FaceNewLandmark_CreateHandle = &NewLandmarkCalls::create;
    m_table.FaceNewLandmark_LoadModelFromBuff = &NewLandmarkCalls::load;
    m_table.FaceNewLandmark_ReleaseHandle = &NewLandmarkCalls::release;
    m_table.FaceNewLandmark_MallocResultMemory = &NewLandmarkCalls::mallocResult;
    m_table.FaceNewLandmark_FreeResultMemory = &NewLandmarkCalls::freeResult;
    m_table.FaceNewLandmark_MallocResultMemoryFaceoutline = &NewLandmarkCalls::mallocOutline;
    m_table.FaceNewLandmark_FreeResultMemoryFaceoutline = &NewLandmarkCalls::freeOutline;
    m_table.FaceNewLandmark_DO = &NewLandmarkCalls::run;
    m_table.FaceNewLandmark_GetOutlineInfo = &NewLandmarkCalls::outline;
    g_landmark = this;
    ModuleRegistry<FaceNewLandmarkApi>::set(&m_table);
}
ScriptedNewLandmarkModule::~ScriptedNewLandmarkModule() {
    ModuleRegistry<FaceNewLandmarkApi>::set(nullptr);
    g_landmark = nullptr;
}
ScriptedNewLandmarkModule* ScriptedNewLandmarkModule::current() { return g_landmark; }

// ---- avatar drive

struct AvatarDriveCalls {
    static int32_t create(const void*, void** handle) {
        auto* self = g_avatar;
        const int32_t code = self->answer("ADM_CreateHandler");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("ADM_CreateHandler()");
        return code;
    }
    static int32_t load(void* handle, const char* data, int64_t size, int32_t w, int32_t h) {
        auto* self = g_avatar;
        self->log("ADM_SetParamsFromBuf(handle=" + self->name(handle) + ", model=" +
                  ScriptedModule::modelText(data, size) + ", " + std::to_string(w) + ", " + std::to_string(h) + ")");
        return self->answer("ADM_SetParamsFromBuf");
    }
    static int32_t run(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t,
                       int32_t rotation, int32_t faceCount, const int32_t* ids, const AIPoint*,
                       AvatarDriveOutput* output) {
        auto* self = g_avatar;
        self->lastFaceCount = faceCount;
        self->log("ADM_FaceDetectAndDoPreditWOFD(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", rotation=" + std::to_string(rotation) + ", faces=" + std::to_string(faceCount) +
                  ", firstId=" + std::to_string(ids && faceCount > 0 ? ids[0] : -1) + ")");
        const int32_t code = self->answer("ADM_FaceDetectAndDoPreditWOFD");
        if (code == 0 && output) *output = self->output;
        return code;
    }
    static int32_t release(void* handle) { return g_avatar->releaseHandle("ADM_ReleaseHandle", handle); }
};

ScriptedAvatarDriveModule::ScriptedAvatarDriveModule() {
    m_table.ADM_CreateHandler = &AvatarDriveCalls::create;
    m_table.ADM_SetParamsFromBuf = &AvatarDriveCalls::load;
    m_table.ADM_FaceDetectAndDoPreditWOFD = &AvatarDriveCalls::run;
    m_table.ADM_ReleaseHandle = &AvatarDriveCalls::release;
    g_avatar = this;
    ModuleRegistry<AvatarDriveApi>::set(&m_table);
}
ScriptedAvatarDriveModule::~ScriptedAvatarDriveModule() {
    ModuleRegistry<AvatarDriveApi>::set(nullptr);
    g_avatar = nullptr;
}
ScriptedAvatarDriveModule* ScriptedAvatarDriveModule::current() { return g_avatar; }

// ---- gaze

struct GazeCalls {
    static int32_t create(void** handle) { return g_gaze->createHandle("GazeEstimation_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_gaze->loadModel("GazeEstimation_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t setParam(void* handle, int32_t id, float value) {
        return g_gaze->setFloatParam("GazeEstimation_SetParamF", handle, id, value);
    }
    static int32_t run(void* handle, const GazeArgs* args, GazeResult* result) {
        auto* self = g_gaze;
        self->log("GazeEstimation_DO(handle=" + self->name(handle) +
                  ", faces=" + std::to_string(args && args->faces ? args->faces->face_count : -1) + ")");
        const int32_t code = self->answer("GazeEstimation_DO");
        if (code == 0 && result) {
            result->infos = self->infos.data();
            result->count = static_cast<int32_t>(self->infos.size());
        }
        return code;
    }
    static int32_t release(void* handle) { return g_gaze->releaseHandle("GazeEstimation_ReleaseHandle", handle); }
};

ScriptedGazeModule::ScriptedGazeModule() {
    m_table.GazeEstimation_CreateHandle = &GazeCalls::create;
    m_table.GazeEstimation_LoadModelFromBuff = &GazeCalls::load;
    m_table.GazeEstimation_SetParamF = &GazeCalls::setParam;
    m_table.GazeEstimation_DO = &GazeCalls::run;
    m_table.GazeEstimation_ReleaseHandle = &GazeCalls::release;
    g_gaze = this;
    ModuleRegistry<GazeApi>::set(&m_table);
}
ScriptedGazeModule::~ScriptedGazeModule() {
    ModuleRegistry<GazeApi>::set(nullptr);
    g_gaze = nullptr;
}
ScriptedGazeModule* ScriptedGazeModule::current() { return g_gaze; }

// ---- pet faces

struct PetFaceCalls {
    static int32_t create(const char* data, int64_t size, int32_t maxFaces, int32_t config, void** handle) {
        auto* self = g_pet;
        const int32_t code = self->answer("PF_CreateHandlerFromBuf");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("PF_CreateHandlerFromBuf(model=" + ScriptedModule::modelText(data, size) +
                  ", max=" + std::to_string(maxFaces) + ", config=" + std::to_string(config) + ")");
        return code;
    }
    static int32_t setParam(void* handle, int32_t id, int32_t value) {
        auto* self = g_pet;
        self->log("PF_SetParam(handle=" + self->name(handle) + ", id=" + std::to_string(id) +
                  ", value=" + std::to_string(value) + ")");
        return self->answer("PF_SetParam");
    }
    static int32_t run(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t,
                       int32_t rotation, PetFaceResult* result) {
        auto* self = g_pet;
        self->log("PF_DoPredict(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", rotation=" + std::to_string(rotation) + ")");
        const int32_t code = self->answer("PF_DoPredict");
        if (code == 0 && result) *result = self->result;
        return code;
    }
    static int32_t release(void* handle) { return g_pet->releaseHandle("PF_ReleaseHandle", handle); }
};

ScriptedPetFaceModule::ScriptedPetFaceModule() {
    m_table.PF_CreateHandlerFromBuf = &PetFaceCalls::create;
    m_table.PF_SetParam = &PetFaceCalls::setParam;
    m_table.PF_DoPredict = &PetFaceCalls::run;
    m_table.PF_ReleaseHandle = &PetFaceCalls::release;
    g_pet = this;
    ModuleRegistry<PetFaceApi>::set(&m_table);
}
ScriptedPetFaceModule::~ScriptedPetFaceModule() {
    ModuleRegistry<PetFaceApi>::set(nullptr);
    g_pet = nullptr;
}
ScriptedPetFaceModule* ScriptedPetFaceModule::current() { return g_pet; }

// ---- face fitting

struct FaceFittingCalls {
    static int32_t create(void** handle) { return g_fitting->createHandle("FaceFitting_CreateHandle2", handle); }
    static int32_t load(void* handle, const char* data, int64_t size, int32_t type) {
        auto* self = g_fitting;
        self->log("FaceFitting_InitModelFromBuf2(handle=" + self->name(handle) + ", model=" +
                  ScriptedModule::modelText(data, size) + ", type=" + std::to_string(type) + ")");
        return self->answer("FaceFitting_InitModelFromBuf2");
    }
    static int32_t setParam(void* handle, int32_t id, float value) {
        return g_fitting->setFloatParam("FaceFitting_SetParam2", handle, id, value);
    }
    static FaceFittingResult* mallocResult(void* handle) {
        auto* self = g_fitting;
        self->log("FaceFitting_MallocResultMemory(handle=" + self->name(handle) + ")");
        if (self->answer("FaceFitting_MallocResultMemory") != 0) return nullptr;
        ++self->liveMemory;
        auto* result = new FaceFittingResult{};
        result->config.version = 7;
        result->config.uvs = self->uvs.data();
        result->config.uv_count = static_cast<int32_t>(self->uvs.size());
        result->config.flist = self->flist.data();
        result->config.flist_count = static_cast<int32_t>(self->flist.size());
        result->config.num_vertex = self->vertexNum;
        result->config.num_flist = self->flistNum;
        result->config.num_landmark_triangle = self->landmarkTriangleNum;
        result->config.mum_landmark = self->landmarkNum;
        result->config.num_param = self->paramNum;
        return result;
    }
    static void freeResult(FaceFittingResult* result) {
        g_fitting->freeCounted("FaceFitting_FreeResultMemory", result, g_fitting->liveMemory);
    }
    static int32_t fit(void* handle, const FaceFittingLandmarkInfo* landmarks, FaceFittingResult* result) {
        return fitAs("FaceFitting_DoFitting3dMesh2", handle, landmarks, result);
    }
    static int32_t fitSwap(void* handle, const FaceFittingLandmarkInfo* landmarks, FaceFittingResult* result) {
        return fitAs("FaceFitting_DoFitting3dMesh2ForSwapperMe", handle, landmarks, result);
    }
    static int32_t fitAs(const char* function, void* handle, const FaceFittingLandmarkInfo* landmarks,
                         FaceFittingResult* result) {
        auto* self = g_fitting;
        self->lastInputFaces = landmarks ? landmarks->face_count : -1;
        self->log(std::string(function) + "(handle=" + self->name(handle) +
                  ", faces=" + std::to_string(self->lastInputFaces) +
                  ", size=" + std::to_string(landmarks ? landmarks->image_width : 0) + "x" +
                  std::to_string(landmarks ? landmarks->image_height : 0) + ")");
        const int32_t code = self->answer(function);
        if (code != 0 || !result || !landmarks) return code;
        const int32_t n = std::min(self->resultFaces >= 0 ? self->resultFaces : landmarks->face_count,
                                   FACE_FITTING_MAX_FACE);
        result->face_count = n;
        for (int32_t i = 0; i < n; ++i) {
            FaceFittingMeshInfo& face = result->faces[i];
            face.id = i < landmarks->face_count ? landmarks->faces[i].id : -1;
            face.vertexes = face.normals = face.tangents = face.bitangents = self->vertexes.data();
            face.vertex_count = static_cast<int32_t>(self->vertexes.size());
            face.landmarks = self->landmarks.data();
            face.landmark_count = static_cast<int32_t>(self->landmarks.size());
            face.param = self->params.data();
            face.param_count = static_cast<int32_t>(self->params.size());
            for (int k = 0; k < 16; ++k) {
                face.mvp[k] = static_cast<float>(k);
                face.model[k] = static_cast<float>(k) + 100.0f;
            }
            for (int k = 0; k < 3; ++k) {
                face.rvec[k] = 0.1f * static_cast<float>(k);
                face.tvec[k] = static_cast<float>(k);
            }
        }
        return 0;
    }
    static int32_t release(void** handle) {
        auto* self = g_fitting;
        self->log("FaceFitting_ReleaseHandle2(handle=" + self->name(handle ? *handle : nullptr) + ")");
        if (handle) {
            self->dropHandle(*handle);
            *handle = nullptr;
        }
        return 0;
    }
};

ScriptedFaceFittingModule::ScriptedFaceFittingModule() {
    m_table.FaceFitting_CreateHandle2 = &FaceFittingCalls::create;
    m_table.FaceFitting_InitModelFromBuf2 = &FaceFittingCalls::load;
    m_table.FaceFitting_SetParam2 = &FaceFittingCalls::setParam;
    m_table.FaceFitting_MallocResultMemory = &FaceFittingCalls::mallocResult;
    m_table.FaceFitting_FreeResultMemory = &FaceFittingCalls::freeResult;
    m_table.FaceFitting_DoFitting3dMesh2 = &FaceFittingCalls::fit;
    m_table.FaceFitting_DoFitting3dMesh2ForSwapperMe = &FaceFittingCalls::fitSwap;
    m_table.FaceFitting_ReleaseHandle2 = &FaceFittingCalls::release;
    g_fitting = this;
    ModuleRegistry<FaceFittingApi>::set(&m_table);
}
ScriptedFaceFittingModule::~ScriptedFaceFittingModule() {
    ModuleRegistry<FaceFittingApi>::set(nullptr);
    g_fitting = nullptr;
}
ScriptedFaceFittingModule* ScriptedFaceFittingModule::current() { return g_fitting; }

// ---- head fitting

struct Head3dCalls {
    static int32_t create(void** handle) { return g_head->createHandle("Head3d_CreateHandle", handle); }
    static int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
        return g_head->loadModel("Head3d_LoadModelFromBuff", handle, kind, data, size);
    }
    static int32_t setParam(void* handle, int32_t id, float value) {
        return g_head->setFloatParam("Head3d_SetParamF", handle, id, value);
    }
    static Head3dRet* mallocResult(void* handle, int32_t capacity) {
        auto* self = g_head;
        self->log("Head3d_MallocResultMemory(handle=" + self->name(handle) + ", " + std::to_string(capacity) + ")");
        if (self->answer("Head3d_MallocResultMemory") != 0 || capacity < 1) return nullptr;
        ++self->liveMemory;
        auto* result = new Head3dRet{};
        result->faces = new Head3dFaceResult[size_t(capacity)]{};
        result->capacity = capacity;
        return result;
    }
    static void freeResult(Head3dRet* result) {
        if (result) delete[] result->faces;
        g_head->freeCounted("Head3d_FreeResultMemory", result, g_head->liveMemory);
    }
    static int32_t fit(void* handle, const Head3dArgs*, const Head3dExternalArgs* external, Head3dRet* result) {
        auto* self = g_head;
        int32_t outlines = 0;
        if (external && external->outlines)
            while (outlines < AI_MAX_FACE_NUM && external->outlines[outlines].id >= 0) ++outlines;
        self->log("Head3d_Fitting(handle=" + self->name(handle) + ", outlines=" + std::to_string(outlines) + ")");
        if (external && external->outlines)
            for (int32_t i = 0; i < AI_MAX_FACE_NUM; ++i) self->outlineIds.push_back(external->outlines[i].id);
        const int32_t code = self->answer("Head3d_Fitting");
        if (code != 0 || !result) return code;
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(self->heads.size()), result->capacity);
        result->faceCount = n;
        for (int32_t i = 0; i < n; ++i) {
            Head3dFaceResult& head = result->faces[i];
            head = Head3dFaceResult{};
            head.valid = self->heads[size_t(i)] ? 1 : 0;
            head.ID = 50 + i;
            head.vertexes = head.normals = head.tangents = head.bitangents = self->vertexes.data();
            head.vertexCount = static_cast<int32_t>(self->vertexes.size());
            head.uv = self->vertexes.data();
            head.uvCount = 4;
            for (int k = 0; k < 16; ++k) {
                head.mvp[k] = head.modelMatrix[k] = head.viewMatrix[k] = head.projectMatrix[k] = static_cast<float>(k);
            }
            head.landmarks2D = head.project2D = self->points.data();
        }
        return 0;
    }
    static int32_t release(void* handle) { return g_head->releaseHandle("Head3d_ReleaseHandle", handle); }
};

ScriptedHead3dModule::ScriptedHead3dModule() {
    m_table.Head3d_CreateHandle = &Head3dCalls::create;
    m_table.Head3d_LoadModelFromBuff = &Head3dCalls::load;
    m_table.Head3d_SetParamF = &Head3dCalls::setParam;
    m_table.Head3d_MallocResultMemory = &Head3dCalls::mallocResult;
    m_table.Head3d_FreeResultMemory = &Head3dCalls::freeResult;
    m_table.Head3d_Fitting = &Head3dCalls::fit;
    m_table.Head3d_ReleaseHandle = &Head3dCalls::release;
    g_head = this;
    ModuleRegistry<Head3dApi>::set(&m_table);
}
ScriptedHead3dModule::~ScriptedHead3dModule() {
    ModuleRegistry<Head3dApi>::set(nullptr);
    g_head = nullptr;
}
ScriptedHead3dModule* ScriptedHead3dModule::current() { return g_head; }

}  // namespace testing
}  // namespace vision
