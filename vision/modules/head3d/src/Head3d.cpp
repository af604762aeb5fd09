#include "vision/modules/head3d/src/Head3d.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/head3d/src/ModuleHandler.h"

using vorpa::module::head3d::ModuleHandler;

namespace {

static_assert(sizeof(Head3dOutlineRecord) == 740, "outline records are 740 bytes");

ModuleHandler* handlerOf(void* handle) { return static_cast<ModuleHandler*>(handle); }

void freeSlot(Head3dFaceResult& face) {
    std::free(face.vertexes);
    std::free(face.normals);
    std::free(face.tangents);
    std::free(face.bitangents);
    std::free(face.uv);
    std::free(face.triangle);
    std::free(face.reservedVertexes);
    std::free(face.landmarks2D);
    std::free(face.project2D);
}

void freeRecord(Head3dRet* result) {
    if (result == nullptr) return;
    if (result->faces != nullptr)
        for (int32_t i = 0; i < result->capacity; ++i) freeSlot(result->faces[i]);
    std::free(result->faces);
    std::free(result);
}

// Counts equal to the allocated sizes and faceCount within capacity, so a
// copy never runs past a buffer or the face array.
bool validRecord(const Head3dRet* r) {
    if (r == nullptr || r->faces == nullptr) return false;
    if (r->capacity < 1 || r->capacity > HEAD3D_MAX_CAPACITY) return false;
    if (r->faceCount < 0 || r->faceCount > r->capacity) return false;
    for (int32_t i = 0; i < r->capacity; ++i) {
        const Head3dFaceResult& f = r->faces[i];
        if (!f.vertexes || !f.normals || !f.tangents || !f.bitangents || !f.uv || !f.triangle ||
            !f.reservedVertexes || !f.landmarks2D || !f.project2D)
            return false;
        if (f.vertexCount != HEAD3D_VERTEX_FLOATS || f.uvCount != HEAD3D_UV_FLOATS ||
            f.indexCount != HEAD3D_INDEX_COUNT)
            return false;
    }
    return true;
}

}  // namespace

int32_t Head3d_CreateHandle(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return vorpa::VORPA_ERR_INVALID_ARG;
        ModuleHandler* h = new (std::nothrow) ModuleHandler();
        if (h == nullptr) return vorpa::VORPA_ERR_ALLOC;
        *handle = h;
        return 0;
    });
}

int32_t Head3d_LoadModel(void* handle, Head3dModelType kind, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (path == nullptr) return vorpa::VORPA_ERR_MODEL_MISSING;
        if (kind == 1 || kind == 2) {
            vorpa::VorpaLog("The model is deprecated: %s\n", path);
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        if (kind != Head3dModelObj && kind != Head3dModelFittingObj) return vorpa::VORPA_ERR_FAILED;
        unsigned char* buffer = nullptr;
        int length = 0;
        if (vorpa::ReadFileToBuf(path, &buffer, length) != 0) {
            if (kind == Head3dModelObj)
                vorpa::VorpaLog("Fails read head3d fitting obj_path: %s\n", path);
            else
                vorpa::VorpaLog("Fails read head3d fitting external obj_path: %s\n", path);
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        struct Freer {
            unsigned char* p;
            ~Freer() { std::free(p); }
        } freer{buffer};
        return handlerOf(handle)->loadFromBuffer(kind, reinterpret_cast<const char*>(buffer), length);
    });
}

int32_t Head3d_LoadModelFromBuff(void* handle, Head3dModelType kind, const char* buffer, int32_t length) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (buffer == nullptr) return vorpa::VORPA_ERR_MODEL_MISSING;
        return handlerOf(handle)->loadFromBuffer(kind, buffer, length);
    });
}

int32_t Head3d_SetParamF(void* handle, Head3dParamType kind, float value) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        return handlerOf(handle)->setParam(kind, value);
    });
}

int32_t Head3d_Fitting(void* handle, const Head3dArgs* args, const Head3dExternalArgs* external, Head3dRet* result) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        ModuleHandler* h = handlerOf(handle);
        if (!h->modelsLoaded()) {
            vorpa::VorpaLog("Handle has not been initialized\n");
            return vorpa::VORPA_ERR_NOT_INITED;
        }
        if (args == nullptr || args->faces == nullptr || !validRecord(result)) return vorpa::VORPA_ERR_INVALID_ARG;
        const int32_t faceCount = args->faces->face_count;
        if (faceCount < 0 || faceCount > VORPA_AI_MAX_FACE_NUM) return vorpa::VORPA_ERR_INVALID_ARG;
        if (args->width < 1 || args->height < 1) return vorpa::VORPA_ERR_INVALID_ARG;
        if (faceCount > 0 && (external == nullptr || external->outlines == nullptr))
            return vorpa::VORPA_ERR_INVALID_ARG;
        return h->Fitting(*args, external, *result);
    });
}

int32_t Head3d_DO(void* handle, const Head3dArgs* /*args*/, Head3dRet* result) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        vorpa::VorpaLog("This method is deprecated\n");
        if (result != nullptr) result->faceCount = 0;
        return 0;
    });
}

int32_t Head3d_ReleaseHandle(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        delete handlerOf(handle);
        return 0;
    });
}

int32_t Head3d_DbgPretty(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        vorpa::VorpaLog("sample output for debug");
        return 0;
    });
}

Head3dRet* Head3d_MallocResultMemory(void* handle, int32_t capacity) {
    Head3dRet* out = nullptr;
    vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (handle == nullptr || capacity < 1 || capacity > HEAD3D_MAX_CAPACITY) return vorpa::VORPA_ERR_INVALID_ARG;
        if (!handlerOf(handle)->modelsLoaded()) return vorpa::VORPA_ERR_NOT_INITED;
        Head3dRet* r = static_cast<Head3dRet*>(std::calloc(1, sizeof(Head3dRet)));
        if (r == nullptr) return vorpa::VORPA_ERR_ALLOC;
        r->faces = static_cast<Head3dFaceResult*>(std::calloc(static_cast<size_t>(capacity), sizeof(Head3dFaceResult)));
        if (r->faces == nullptr) {
            std::free(r);
            return vorpa::VORPA_ERR_ALLOC;
        }
        r->capacity = capacity;
        auto floats = [](int32_t n) { return static_cast<float*>(std::calloc(static_cast<size_t>(n), sizeof(float))); };
        for (int32_t i = 0; i < capacity; ++i) {
            Head3dFaceResult& f = r->faces[i];
            f.vertexes = floats(HEAD3D_VERTEX_FLOATS);
            f.normals = floats(HEAD3D_VERTEX_FLOATS);
            f.tangents = floats(HEAD3D_VERTEX_FLOATS);
            f.bitangents = floats(HEAD3D_VERTEX_FLOATS);
            f.uv = floats(HEAD3D_UV_FLOATS);
            f.triangle = static_cast<uint16_t*>(std::calloc(HEAD3D_INDEX_COUNT, sizeof(uint16_t)));
            f.reservedVertexes = floats(HEAD3D_RESERVED_FLOATS);
            f.landmarks2D = floats(HEAD3D_LANDMARK_FLOATS);
            f.project2D = floats(HEAD3D_LANDMARK_FLOATS);
            f.vertexCount = HEAD3D_VERTEX_FLOATS;
            f.uvCount = HEAD3D_UV_FLOATS;
            f.indexCount = HEAD3D_INDEX_COUNT;
            f.valid = 0;
        }
        r->faceCount = 0;
        if (!validRecord(r)) {
            freeRecord(r);
            return vorpa::VORPA_ERR_ALLOC;
        }
        out = r;
        return 0;
    });
    return out;
}

int32_t Head3d_FreeResultMemory(Head3dRet* result) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (result == nullptr || result->faces == nullptr) return vorpa::VORPA_ERR_INVALID_ARG;
        freeRecord(result);
        return 0;
    });
}

int32_t Head3d_CopyResultMemory(const Head3dRet* src, Head3dRet* dst) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!validRecord(src) || !validRecord(dst) || src->capacity != dst->capacity)
            return vorpa::VORPA_ERR_INVALID_ARG;
        dst->faceCount = src->faceCount;
        for (int32_t i = 0; i < src->faceCount; ++i) {
            const Head3dFaceResult& s = src->faces[i];
            Head3dFaceResult& d = dst->faces[i];
            const size_t vbytes = sizeof(float) * static_cast<size_t>(s.vertexCount);
            std::memcpy(d.vertexes, s.vertexes, vbytes);
            std::memcpy(d.normals, s.normals, vbytes);
            std::memcpy(d.tangents, s.tangents, vbytes);
            std::memcpy(d.bitangents, s.bitangents, vbytes);
            std::memcpy(d.uv, s.uv, sizeof(float) * static_cast<size_t>(s.uvCount));
            std::memcpy(d.triangle, s.triangle, sizeof(uint16_t) * static_cast<size_t>(s.indexCount));
            std::memcpy(d.reservedVertexes, s.reservedVertexes, vbytes);
            std::memcpy(d.landmarks2D, s.landmarks2D, sizeof(float) * HEAD3D_LANDMARK_FLOATS);
            std::memcpy(d.project2D, s.project2D, sizeof(float) * HEAD3D_LANDMARK_FLOATS);
            std::memcpy(d.mvp, s.mvp, sizeof d.mvp);
            std::memcpy(d.modelMatrix, s.modelMatrix, sizeof d.modelMatrix);
            std::memcpy(d.viewMatrix, s.viewMatrix, sizeof d.viewMatrix);
            std::memcpy(d.projectMatrix, s.projectMatrix, sizeof d.projectMatrix);
            d.valid = s.valid;
            d.vertexCount = s.vertexCount;
            d.uvCount = s.uvCount;
            d.indexCount = s.indexCount;
            d.ID = s.ID;
        }
        return 0;
    });
}
