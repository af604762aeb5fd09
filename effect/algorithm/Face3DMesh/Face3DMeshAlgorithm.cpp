#include "effect/algorithm/Face3DMesh/Face3DMeshAlgorithm.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/file/FileResource.h"

namespace VQE {

namespace {

// Index 0: mode 0 (845 vertices), index 1: mode 1 (1220 vertices).
const char* const kModelNames[] = {"facefitting/zv_facefitting845_v2.1.model",
                                   "facefitting/zv_facefitting1220_v2.0.model"};
constexpr uint64_t k845 = 2;
constexpr uint64_t kDefault = 4;
constexpr uint64_t kPerspective = 8;

const vision::AIPoint* points(const AIPoint* p) { return reinterpret_cast<const vision::AIPoint*>(p); }

// The record's mesh block is a byte copy of the module's per-face records.
static_assert(std::is_trivially_copyable<face_fitting_mesh_info_st>::value, "mesh entry must be byte-copyable");
static_assert(sizeof(face_fitting_mesh_info_st) == sizeof(vision::FaceFittingMeshInfo), "mesh entry layouts differ");
static_assert(offsetof(face_fitting_mesh_info_st, mvp) == offsetof(vision::FaceFittingMeshInfo, mvp) &&
                  offsetof(face_fitting_mesh_info_st, normal) == offsetof(vision::FaceFittingMeshInfo, normals) &&
                  offsetof(face_fitting_mesh_info_st, tvec) == offsetof(vision::FaceFittingMeshInfo, tvec),
              "mesh entry layouts differ");
static_assert(sizeof(algorithm_result_face_mesh_st::face_mesh_info) == sizeof(vision::FaceFittingResult::faces),
              "mesh block sizes differ");

}  // namespace

void Face3DMeshTask::setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                  double timestamp) {
    storeImage(data, width, height, rotation, timestamp);
}

void Face3DMeshTask::setFaces(const algorithm_result_face_st* faces) {
    m_hasFaces = faces != nullptr;
    copyFaceRecord(faces, m_faces);
}

void Face3DMeshTask::doExecute() {
    auto* record = dynamic_cast<algorithm_result_face_mesh_st*>(result());
    if (!record) {
        VQE_LOG(6, "Face3DMeshTask: Error!!! No result container !!!!!");
        return;
    }
    if (!m_hasFaces) return;
    const AIFaceInfo& faces = m_faces.image_face_info;
    const int32_t n = std::min(faces.face_count, int32_t(VQE_AI_MAX_FACE_NUM));
    if (n < 1) {
        record->clear();
        return;
    }
    if (!m_module || !m_memory) {
        VQE_LOG(6, "Face3DMeshTask: Error!!! No detector !!!!!");
        return;
    }
    vision::FaceFittingLandmarkInfo landmarks{};
    const int32_t count = std::min(n, vision::FACE_FITTING_MAX_FACE);
    for (int32_t k = 0; k < count; ++k) {
        const AIFaceInfoBase& base = faces.base_infos[k];
        const AIFaceInfoExtra& extra = faces.extra_infos[k];
        vision::FaceFittingLandmarkFace& face = landmarks.faces[k];
        face.id = base.id;
        face.points = points(base.points_array);
        face.has_eye = extra.eye_count > 0;
        face.has_eyebrow = extra.eyebrow_count > 0;
        face.has_lips = extra.lips_count > 0;
        face.has_iris = extra.iris_count > 0;
        face.eye_left = points(extra.eye_left);
        face.eye_right = points(extra.eye_right);
        face.eyebrow_left = points(extra.eyebrow_left);
        face.eyebrow_right = points(extra.eyebrow_right);
        face.lips = points(extra.lips);
        face.left_iris = points(extra.left_iris);
        face.right_iris = points(extra.right_iris);
    }
    const int32_t w = m_faces.image_width;
    const int32_t h = m_faces.image_height;
    landmarks.face_count = count;
    landmarks.image_width = w;
    landmarks.image_height = h;
    landmarks.focal_length = static_cast<float>(h);
    landmarks.principal_x = static_cast<float>(w / 2);
    landmarks.principal_y = static_cast<float>(h / 2);

    const int32_t code =
        m_meshMode == 1
            ? vision::callModule(&vision::FaceFittingApi::FaceFitting_DoFitting3dMesh2ForSwapperMe,
                                 vision::kVisionNoModule, m_module, &landmarks, m_memory)
            : vision::callModule(&vision::FaceFittingApi::FaceFitting_DoFitting3dMesh2, vision::kVisionNoModule,
                                 m_module, &landmarks, m_memory);
    if (code != 0) {
        VQE_LOG(6, "fit face fail!");
        return;
    }
    record->clear();
    // The per-face part of the module's result is the record's mesh block,
    // byte for byte; only the count is kept within the block.
    std::memcpy(record->face_mesh_info, m_memory->faces, sizeof(record->face_mesh_info));
    record->face_mesh_info_count =
        std::max(0, std::min(m_memory->face_count, int32_t(algorithm_result_face_mesh_st::kMaxFaces)));
    if (m_config) {
        const vision::FaceFittingMeshConfig& in = m_memory->config;
        m_config->version_code = in.version;
        m_config->uv = in.uvs;
        m_config->uv_count = in.uv_count;
        m_config->flist = in.flist;
        m_config->flist_count = in.flist_count;
        m_config->landmark_triangle = in.landmark_triangle;
        m_config->landmark_triangle_count = in.landmark_triangle_count;
        m_config->num_vertex = in.num_vertex;
        m_config->num_flist = in.num_flist;
        m_config->mum_landmark = in.mum_landmark;
        m_config->num_param = in.num_param;
        record->face_mesh_cfg = m_config;
    }
    record->view_width = w;
    record->view_height = h;
    record->mode = m_mode;
    record->result_memory = m_memory;
    record->timestamp = m_timestamp;
    const VQS::NtfEvent<algorithm_result_face_mesh_st> event(*record, VQS::EVENT_QUEUE_LAYER_3);
    outsideNtfEvent(&event);
}

Face3DMeshAlgorithm::Face3DMeshAlgorithm() {
    useBitAndSlots<algorithm_result_face_mesh_st>(9, m_type, m_results);
}

Face3DMeshAlgorithm::~Face3DMeshAlgorithm() { release(); }

int Face3DMeshAlgorithm::registerAlgorithm() { return registerWrapper<Face3DMeshAlgorithm>(9); }

bool Face3DMeshAlgorithm::createHandle() {
    if (sharing()) m_shared.obtain(m_handleManager, m_module);
    if (m_module) return true;
    const int32_t code =
        vision::callModule(&vision::FaceFittingApi::FaceFitting_CreateHandle2, vision::kVisionNoModule, &m_module);
    if (code != 0 || !m_module) {
        VQE_LOG(6, "%s: create face fitting handle fail! Error code = %d", "createHandle", code);
        m_module = nullptr;
        return false;
    }
    if (sharing()) m_shared.retain(m_handleManager, m_module);
    return true;
}

void Face3DMeshAlgorithm::releaseHandle() {
    if (!m_module) return;
    if (!(m_shared.isShared() && m_shared.release(m_handleManager, m_module))) {
        if (vision::callModule(&vision::FaceFittingApi::FaceFitting_ReleaseHandle2, vision::kVisionNoModule,
                               &m_module) != 0) {
            VQE_LOG(6, "Can not release face fitting handle");
        }
    }
    m_module = nullptr;
}

void Face3DMeshAlgorithm::freeMemories() {
    for (auto& mode : m_memory) {
        for (vision::FaceFittingResult*& memory : mode) {
            if (!memory) continue;
            vision::callModuleVoid(&vision::FaceFittingApi::FaceFitting_FreeResultMemory, memory);
            VQE_LOG(4, "FaceFitting_FreeResultMemory");
            memory = nullptr;
        }
    }
}

void Face3DMeshAlgorithm::release() {
    // Records must not point into memory that is about to go.
    for (auto& result : m_results) {
        if (result) result->clear();
    }
    freeMemories();
    releaseHandle();
    if (m_synTask) m_synTask->setModule(nullptr, nullptr, nullptr);
}

int Face3DMeshAlgorithm::init(ResourceFinder* finder) {
    if (m_module) return 0;
    m_finder = finder;
    createHandle();
    return m_module ? 0 : kInitFailed;
}

int Face3DMeshAlgorithm::enableAlgorithm(VqeRequirement requirement) {
    AlgorithmBits bit;
    bit.set(9);
    requirement.algorithmReq &= bit;
    for (uint64_t value : {k845, kDefault, kPerspective}) {
        if (requirement.algorithmParam & value) {
            requirement.algorithmParam = value;
            break;
        }
    }
    m_enabled = requirement;
    if (requirement.algorithmReq.test(9) && requirement.algorithmParam != 0) return initializeModel(requirement);
    VQE_LOG(3, "Face3DMeshAlgorithm::%s, face3dmesh algorithm is not opened", "enableAlgorithm");
    return 0;
}

int Face3DMeshAlgorithm::initializeModel(const VqeRequirement& requirement) {
    if (!m_finder) {
        VQE_LOG(6, "%s: Facefitting algorithm initializeModel failed, resourceFinder is NULL !!!", "initializeModel");
        return kInitFailed;
    }
    const int32_t mode = (requirement.algorithmParam & k845) ? 0 : 1;
    if (mode != m_mode) {
        // Published meshes point into the old module's memory.
        for (auto& result : m_results) {
            if (result) result->clear();
        }
        releaseHandle();
        m_mode = mode;
        m_modelChanged = true;
        if (!createHandle()) return kInitFailed;
    }
    if (!m_module && !createHandle()) return kInitFailed;
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    std::shared_ptr<FileResource> resource = m_finder->findResource(nullptr, kModelNames[mode], event->modelInfo());
    if (!resource) {
        event->fillEmptyFileError();
        VQE_LOG(6, "%s: model file has been not found", "initializeModel");
        return -1;
    }
    long long size = 0;
    std::unique_ptr<unsigned char[]> content(resource->readData(size));
    int32_t code = -1;
    if (!content || size < 1) {
        event->fillEmptyFileError();
    } else {
        code = vision::callModule(&vision::FaceFittingApi::FaceFitting_InitModelFromBuf2, vision::kVisionNoModule,
                                  m_module, reinterpret_cast<const char*>(content.get()), static_cast<int64_t>(size),
                                  mode);
    }
    content.reset();
    if (code != 0) {
        event->setError(code);
        VQE_LOG(6, "%s: init fail. Error code = %d", "initializeModel", code);
        return kInitFailed;
    }
    auto setParam = [this](int32_t kind, float value, const char* what) {
        const int32_t r = vision::callModule(&vision::FaceFittingApi::FaceFitting_SetParam2, vision::kVisionNoModule,
                                             m_module, kind, value);
        if (r != 0) VQE_LOG(6, "%s: Face Fitting %s Setting fail . Error code = %d \n", "initializeModel", what, r);
        return r == 0;
    };
    if (requirement.algorithmParam & k845) {
        VQE_LOG(6, "CVLIB: Face Fitting SolverLambda %f \n", 10000.0);
        if (!setParam(1, 10000.0f, "Solver_Lambda") || !setParam(5, 0.795f, "Solver_Smooth")) return kInitFailed;
    } else if (!setParam(6, (requirement.algorithmParam & kPerspective) ? 1.0f : 0.0f, "Solver_Camera_Type")) {
        return kInitFailed;
    }
    for (vision::FaceFittingResult*& memory : m_memory[mode]) {
        if (memory) continue;
        memory = vision::callModule(&vision::FaceFittingApi::FaceFitting_MallocResultMemory,
                                    static_cast<vision::FaceFittingResult*>(nullptr), m_module);
        VQE_LOG(4, "FaceFitting_MallocResultMemory");
        if (!memory) return kInitFailed;
    }
    return 0;
}

void Face3DMeshAlgorithm::setAlgorithmIntParam(const std::string& name, int value) {
    if (name == "Face3DMeshMode") m_meshMode = value;
}

int Face3DMeshAlgorithm::getAlgorithmIntParam(const std::string& name) {
    return name == "Face3DMeshMode" ? m_meshMode : 0;
}

int Face3DMeshAlgorithm::getAdditionalResources(const char* const*& list) {
    list = kModelNames;
    return 2;
}

void Face3DMeshAlgorithm::fill(Face3DMeshTask& task, const uint8_t* data, int32_t width, int32_t height,
                               int32_t rotation, VRC::CBundle& bundle, double timestamp, int slot) {
    if (sharing()) m_shared.check(m_handleManager, m_module);
    const int s = slot == 1 ? 1 : 0;
    task.setImageData(data, width, height, rotation, timestamp);
    task.setModule(m_module, m_memory[m_mode == 0 ? 0 : 1][s], &m_configs[s]);
    task.setModes(m_mode, m_meshMode);
    task.setFaces(static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect")));
}

std::shared_ptr<VRC::Task> Face3DMeshAlgorithm::generateSynTask(const uint8_t* data, int32_t width, int32_t height,
                                                                int32_t rotation, VRC::CBundle& bundle,
                                                                double timestamp, float, float) {
    if (!m_synTask) m_synTask = std::make_shared<Face3DMeshTask>();
    fill(*m_synTask, data, width, height, rotation, bundle, timestamp, m_sync ? m_readSlot : m_writeSlot);
    return m_synTask;
}

AlgorithmTask* Face3DMeshAlgorithm::generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                                 VRC::CBundle& bundle, double timestamp, float, float) {
    auto* task = new Face3DMeshTask();
    fill(*task, data, width, height, rotation, bundle, timestamp, m_sync ? m_readSlot : m_writeSlot);
    return task;
}

}  // namespace VQE
