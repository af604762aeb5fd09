#pragma once
// Detector wrapper of requirement bit 9: a fitted 3D mesh per detected face,
// published under "3dfacemesh".  The 1220-vertex model (mode 1) shares its
// fitting module with the graph's face-fitting node; the 845-vertex model
// (mode 0) uses a private one.
//
// Each result slot has its own fitting result memory, so the meshes a
// published record points at stay valid until the slots are exchanged.  A
// task copies the face record when it is made.

#include <cstdint>
#include <memory>
#include <string>

#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceMesh.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "vision/api/FaceFittingApi.h"

namespace VQE {

class Face3DMeshTask : public AlgorithmTask {
public:
    int getId() override { return 1; }
    void doExecute() override;
    void setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp);
    void setModule(void* module, vision::FaceFittingResult* memory, face_fitting_mesh_config_st* config) {
        m_module = module;
        m_memory = memory;
        m_config = config;
    }
    void setModes(int32_t mode, int32_t meshMode) {
        m_mode = mode;
        m_meshMode = meshMode;
    }
    void setFaces(const algorithm_result_face_st* faces);

private:
    void* m_module = nullptr;
    vision::FaceFittingResult* m_memory = nullptr;
    face_fitting_mesh_config_st* m_config = nullptr;
    int32_t m_mode = 1;
    int32_t m_meshMode = -1;
    bool m_hasFaces = false;
    algorithm_result_face_st m_faces;
};

class Face3DMeshAlgorithm : public AlgorithmBase {
public:
    static constexpr int kInitFailed = -45;

    Face3DMeshAlgorithm();
    ~Face3DMeshAlgorithm() override;
    const char* getClassName() const override { return "Face3DMeshAlgorithm"; }

    // Registers the creator for requirement bit 9; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    void release() override;
    int enableAlgorithm(VqeRequirement requirement) override;
    void setAlgorithmIntParam(const std::string& name, int value) override;
    int getAlgorithmIntParam(const std::string& name) override;
    const std::string getHandleKey() override { return "3dfacemesh"; }
    int getAdditionalResources(const char* const*& list) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    std::shared_ptr<VRC::Task> generateSynTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                               VRC::CBundle& bundle, double timestamp, float scaleX,
                                               float scaleY) override;

    int initializeModel(const VqeRequirement& requirement);
    bool createHandle();
    void releaseHandle();

    void* module() const { return m_module; }
    int32_t mode() const { return m_mode; }
    bool moduleShared() const { return m_shared.isShared(); }

private:
    bool sharing() const { return m_mode == 1 && m_handleManager; }
    void freeMemories();
    void fill(Face3DMeshTask& task, const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
              VRC::CBundle& bundle, double timestamp, int slot);

    void* m_module = nullptr;
    // Result memory per mode and result slot.
    vision::FaceFittingResult* m_memory[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    face_fitting_mesh_config_st m_configs[2];
    int32_t m_mode = 1;
    ResourceFinder* m_finder = nullptr;
    bool m_modelChanged = true;
    int32_t m_meshMode = -1;
    Zask::ZaskSharedHandle m_shared{Zask::FACE_FITTING};
    std::shared_ptr<Face3DMeshTask> m_synTask;
};

}  // namespace VQE
