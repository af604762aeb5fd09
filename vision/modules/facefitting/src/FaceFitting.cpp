#include "vision/modules/facefitting/src/FaceFitting.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vision/core/VisionCommon.h"
#include "vision/modules/facefitting/src/Face3dFittingTracker.h"
#include "vision/modules/facefitting/src/FaceFittingResultMemory.h"

namespace {

using vorpa::fitting::Face3dFittingTracker;
using vorpa::fitting::TrackingObject;

constexpr int32_t kOk = 0;
constexpr int32_t kIncomplete = -1;
constexpr int32_t kLoadFailed = -5;
constexpr int32_t kNullArgument = -13;
constexpr int32_t kNoModel = -16;
constexpr int32_t kBadInput = -17;
constexpr uint32_t kShortestBuffer = 100;
// Every array of a record has this much slack beyond its capacity.
constexpr size_t kSlack = 8;

vorpa::fitting::ResultAllocator g_allocate = std::malloc;

// Zeroed, so that an entry no fitting has written reads as zeros.
template <class T>
T* allocateArray(size_t count) {
    const size_t bytes = count * sizeof(T) + kSlack;
    void* memory = g_allocate(bytes);
    if (memory != nullptr) std::memset(memory, 0, bytes);
    return static_cast<T*>(memory);
}

Face3dFittingTracker* trackerOf(void* handle) { return static_cast<Face3dFittingTracker*>(handle); }

void freeArrays(FaceFittingResult* result) {
    std::free(result->config.uv);
    std::free(result->config.flist);
    std::free(result->config.landmark_triangle);
    for (FaceFittingMeshInfo& face : result->faces) {
        std::free(face.vertex);
        std::free(face.normal);
        std::free(face.tangent);
        std::free(face.bitangent);
        std::free(face.landmark);
        std::free(face.param);
    }
}

bool hasAllArrays(const FaceFittingResult& r) {
    if (r.config.uv == nullptr || r.config.flist == nullptr || r.config.landmark_triangle == nullptr) return false;
    for (const FaceFittingMeshInfo& f : r.faces) {
        if (f.vertex == nullptr || f.normal == nullptr || f.tangent == nullptr || f.bitangent == nullptr ||
            f.landmark == nullptr || f.param == nullptr)
            return false;
    }
    return true;
}

bool sameCounts(const FaceFittingMeshConfig& a, const FaceFittingMeshConfig& b) {
    return a.num_vertex == b.num_vertex && a.num_flist == b.num_flist &&
           a.num_landmark_triangle == b.num_landmark_triangle && a.mum_landmark == b.mum_landmark &&
           a.num_param == b.num_param && a.uv_count == b.uv_count && a.flist_count == b.flist_count &&
           a.landmark_triangle_count == b.landmark_triangle_count;
}

// The topology counts a record made for this model carries.
FaceFittingMeshConfig countsOf(const vorpa::fitting::MorphableModel& model) {
    FaceFittingMeshConfig c{};
    c.uv_count = static_cast<int32_t>(model.m_uv.size());
    c.flist_count = static_cast<int32_t>(model.m_triangles.size());
    c.landmark_triangle_count = static_cast<int32_t>(model.m_landmarkTriangles.size());
    c.num_vertex = model.m_vertexNum;
    c.num_flist = c.flist_count / 3;
    c.num_landmark_triangle = c.landmark_triangle_count / 3;
    c.mum_landmark = model.m_outputLandmarkNum;
    c.num_param = model.m_paramNum;
    return c;
}

void copyPoints(const std::vector<cv::Point3f>& from, float* to, size_t capacityPoints) {
    const size_t n = std::min(from.size(), capacityPoints);
    if (n > 0) std::memcpy(to, from.data(), n * sizeof(cv::Point3f));
}

void copyMatrix(const cv::Mat& from, float* to) {
    cv::Mat m;
    if (from.total() == 16) from.reshape(1, 4).convertTo(m, CV_32F);
    else m = cv::Mat::eye(4, 4, CV_32F);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) to[4 * r + c] = m.at<float>(r, c);
}

// Fills one result entry from a fitted face; false when the face holds no
// fitting of this model (nothing written then).
bool fillEntry(const TrackingObject& object, int32_t id, const FaceFittingMeshConfig& counts,
               FaceFittingMeshInfo& entry) {
    const size_t V = static_cast<size_t>(counts.num_vertex), M = static_cast<size_t>(counts.mum_landmark);
    const size_t P = static_cast<size_t>(counts.num_param);
    if (object.m_vertex.total() != 3 * V || object.m_landmark.empty() || object.m_param.empty() ||
        object.m_vertex.type() != CV_32F || object.m_param.type() != CV_32F)
        return false;
    entry.id = id;
    std::memcpy(entry.vertex, object.m_vertex.ptr<float>(), 3 * V * sizeof(float));
    entry.vertex_count = static_cast<int32_t>(object.m_vertex.total());
    const size_t landmarks = std::min(object.m_landmark.size(), M);
    copyPoints(object.m_landmark, entry.landmark, M);
    entry.landmark_count = static_cast<int32_t>(3 * landmarks);
    const size_t params = std::min(object.m_param.total(), P);
    std::memcpy(entry.param, object.m_param.ptr<float>(), params * sizeof(float));
    entry.param_count = static_cast<int32_t>(params);
    copyPoints(object.m_normal, entry.normal, V);
    copyPoints(object.m_tangent, entry.tangent, V);
    copyPoints(object.m_bitangent, entry.bitangent, V);
    copyMatrix(object.m_mvp, entry.mvp);
    copyMatrix(object.m_model, entry.model);
    for (int i = 0; i < 3; ++i) {
        entry.pose[i] = object.m_rotation[i];
        entry.pose[3 + i] = object.m_translation[i];
    }
    return true;
}

bool validInput(const FaceFittingLandmarkInfo& info) {
    const auto inSize = [](int32_t v) { return v >= 101 && v <= 9999; };
    const auto inFrame = [](float v) { return v > 0.0f && v < 10000.0f; };
    if (!inSize(info.imageWidth) || !inSize(info.imageHeight)) return false;
    if (!(info.camera.focalLength > 0.0f) || !std::isfinite(info.camera.focalLength)) return false;
    if (!inFrame(info.camera.cx) || !inFrame(info.camera.cy)) return false;
    // The record holds six faces; a larger count would read past it.
    if (info.faceCount < 0 || info.faceCount > FACE_FITTING_MAX_FACE_NUM) return false;
    for (int i = 0; i < info.faceCount; ++i) {
        if (info.faces[i].landmark106 == nullptr) return false;
    }
    return true;
}

int32_t fit(const char* function, void* handle, const FaceFittingLandmarkInfo* info, FaceFittingResult* result,
            bool swap) {
    return vorpa::guardedCall(function, [&]() -> int32_t {
        Face3dFittingTracker* tracker = trackerOf(handle);
        if (tracker == nullptr || !tracker->isValid()) return kNoModel;
        if (info == nullptr || result == nullptr) return kNullArgument;
        result->faceCount = 0;
        if (!validInput(*info)) {
            vorpa::VorpaLog("%s: invalid frame input\n", function);
            return kBadInput;
        }
        const FaceFittingMeshConfig counts = countsOf(*tracker->model());
        // A record allocated for another model has arrays of other sizes.
        if (!sameCounts(counts, result->config) || !hasAllArrays(*result)) {
            vorpa::VorpaLog("%s: the result record was not allocated for this model\n", function);
            return kIncomplete;
        }
        tracker->setCameraParams(&info->camera.focalLength);
        const auto faces = tracker->refinedLandmark106(info, info->faceCount);
        // The older solvers have no swap fitting; they fit as usual.
        tracker->m_swapperMode = swap && tracker->modelType() == FaceFittingModelLinear2;
        tracker->fitting3dModel(faces, info->imageWidth, info->imageHeight);
        tracker->m_swapperMode = false;
        auto& objects = tracker->getTrackingResult();
        int32_t written = 0;
        for (int i = 0; i < info->faceCount; ++i) {
            const int32_t id = info->faces[i].id;
            const auto found = objects.find(id);
            if (id < 0 || found == objects.end()) continue;
            if (fillEntry(found->second, id, counts, result->faces[written])) ++written;
        }
        result->faceCount = written;
        return kOk;
    });
}

}  // namespace

namespace vorpa {
namespace fitting {

void setResultAllocator(ResultAllocator allocator) { g_allocate = allocator != nullptr ? allocator : std::malloc; }

}  // namespace fitting
}  // namespace vorpa

int32_t FaceFitting_CreateHandle2(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return kNullArgument;
        *handle = new Face3dFittingTracker();
        return kOk;
    });
}

int32_t FaceFitting_InitModel2(void* handle, const char* path, FaceFittingModelType type) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return kNoModel;
        if (path == nullptr) return kNullArgument;
        return trackerOf(handle)->init(path, type) == 0 ? kOk : kLoadFailed;
    });
}

int32_t FaceFitting_InitModelFromBuf2(void* handle, const char* buffer, uint64_t length, FaceFittingModelType type) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return kNoModel;
        const uint32_t low = static_cast<uint32_t>(length);
        if (buffer == nullptr || low <= kShortestBuffer) return kNullArgument;
        return trackerOf(handle)->initFromBuf(buffer, low, type) == 0 ? kOk : kLoadFailed;
    });
}

int32_t FaceFitting_SetParam2(void* handle, FaceFittingParamType type, float value) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        Face3dFittingTracker* tracker = trackerOf(handle);
        if (tracker == nullptr || !tracker->isValid()) return kNoModel;
        return tracker->setParams(type, value);
    });
}

FaceFittingResult* FaceFitting_MallocResultMemory(void* handle) {
    FaceFittingResult* record = nullptr;
    const int32_t code = vorpa::guardedCall(__func__, [&]() -> int32_t {
        Face3dFittingTracker* tracker = trackerOf(handle);
        if (tracker == nullptr || !tracker->isValid()) return kNoModel;
        const vorpa::fitting::MorphableModel& model = *tracker->model();
        void* memory = g_allocate(sizeof(FaceFittingResult));
        if (memory == nullptr) return kIncomplete;
        std::memset(memory, 0, sizeof(FaceFittingResult));
        record = static_cast<FaceFittingResult*>(memory);
        FaceFittingMeshConfig& c = record->config;
        const FaceFittingMeshConfig counts = countsOf(model);
        c = counts;
        c.version_code = model.m_versionCode;
        c.uv = allocateArray<float>(model.m_uv.size());
        c.flist = allocateArray<uint16_t>(model.m_triangles.size());
        c.landmark_triangle = allocateArray<uint16_t>(model.m_landmarkTriangles.size());
        const size_t V = static_cast<size_t>(counts.num_vertex);
        for (FaceFittingMeshInfo& face : record->faces) {
            face.vertex = allocateArray<float>(3 * V);
            face.normal = allocateArray<float>(3 * V);
            face.tangent = allocateArray<float>(3 * V);
            face.bitangent = allocateArray<float>(3 * V);
            face.landmark = allocateArray<float>(3 * static_cast<size_t>(counts.mum_landmark));
            face.param = allocateArray<float>(static_cast<size_t>(counts.num_param));
        }
        if (!hasAllArrays(*record)) return kIncomplete;
        if (!model.m_uv.empty()) std::memcpy(c.uv, model.m_uv.data(), model.m_uv.size() * sizeof(float));
        if (!model.m_triangles.empty())
            std::memcpy(c.flist, model.m_triangles.data(), model.m_triangles.size() * sizeof(uint16_t));
        if (!model.m_landmarkTriangles.empty())
            std::memcpy(c.landmark_triangle, model.m_landmarkTriangles.data(),
                        model.m_landmarkTriangles.size() * sizeof(uint16_t));
        return kOk;
    });
    if (code != kOk && record != nullptr) {
        freeArrays(record);
        std::free(record);
        record = nullptr;
    }
    return record;
}

int32_t FaceFitting_CopyResultMemory(const FaceFittingResult* src, FaceFittingResult* dst) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (src == nullptr || dst == nullptr) return kNullArgument;
        if (!hasAllArrays(*src) || !hasAllArrays(*dst)) return kIncomplete;
        // Copying by the source's counts into a record made for a smaller
        // model would write past its arrays.
        if (!sameCounts(src->config, dst->config)) return kIncomplete;
        if (src == dst) return kOk;
        const FaceFittingMeshConfig& s = src->config;
        FaceFittingMeshConfig& d = dst->config;
        d.version_code = s.version_code;
        std::memcpy(d.uv, s.uv, static_cast<size_t>(s.uv_count) * sizeof(float));
        std::memcpy(d.flist, s.flist, static_cast<size_t>(s.flist_count) * sizeof(uint16_t));
        std::memcpy(d.landmark_triangle, s.landmark_triangle,
                    static_cast<size_t>(s.landmark_triangle_count) * sizeof(uint16_t));
        const size_t V = static_cast<size_t>(s.num_vertex), M = static_cast<size_t>(s.mum_landmark);
        const size_t P = static_cast<size_t>(s.num_param);
        for (int i = 0; i < FACE_FITTING_MAX_FACE_NUM; ++i) {
            const FaceFittingMeshInfo& from = src->faces[i];
            FaceFittingMeshInfo& to = dst->faces[i];
            to.id = from.id;
            to.vertex_count = from.vertex_count;
            to.landmark_count = from.landmark_count;
            to.param_count = from.param_count;
            std::memcpy(to.mvp, from.mvp, sizeof(to.mvp));
            std::memcpy(to.model, from.model, sizeof(to.model));
            std::memcpy(to.pose, from.pose, sizeof(to.pose));
            std::memcpy(to.vertex, from.vertex, 3 * V * sizeof(float));
            std::memcpy(to.normal, from.normal, 3 * V * sizeof(float));
            std::memcpy(to.tangent, from.tangent, 3 * V * sizeof(float));
            std::memcpy(to.bitangent, from.bitangent, 3 * V * sizeof(float));
            std::memcpy(to.landmark, from.landmark, 3 * M * sizeof(float));
            std::memcpy(to.param, from.param, P * sizeof(float));
        }
        dst->faceCount = src->faceCount;
        return kOk;
    });
}

int32_t FaceFitting_FreeResultMemory(FaceFittingResult* result) {
    if (result == nullptr) return kNoModel;
    freeArrays(result);
    std::free(result);
    return kOk;
}

int32_t FaceFitting_DoFitting3dMesh2(void* handle, const FaceFittingLandmarkInfo* info, FaceFittingResult* result) {
    return fit(__func__, handle, info, result, false);
}

int32_t FaceFitting_DoFitting3dMesh2ForSwapperMe(void* handle, const FaceFittingLandmarkInfo* info,
                                                 FaceFittingResult* result) {
    return fit(__func__, handle, info, result, true);
}

int32_t FaceFitting_ReleaseHandle2(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr || *handle == nullptr) return kNoModel;
        delete trackerOf(*handle);
        *handle = nullptr;
        return kOk;
    });
}
