#pragma once
// Detector wrapper of requirement bit 12: age, gender, expression and
// happiness of the faces face detection published, with the face attribute
// module shared with the graph's expression node.  Age and gender alone are
// recomputed only when the set of tracked faces changes; expression every frame.
//
// A task copies the face record and the bundle values it needs when it is
// made, so an asynchronous run reads nothing the frame thread changes.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"

struct vqe_face_expression_st;

namespace VQE {

struct algorithm_param_expression_detect : algorithm_internal_param_st {
    bool forceDetect = false;
    int32_t extAlgorithmConfig = 0;
    void reset() override {
        forceDetect = false;
        extAlgorithmConfig = 0;
    }
};

class ExpressionDetectTask : public AlgorithmTask {
public:
    static constexpr uint64_t kExpressionAbility = 4;
    static constexpr uint64_t kHappinessAbility = 16;
    static constexpr int32_t kMessageId = 29;

    int getId() override { return 1; }
    void doExecute() override;
    void setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp);
    void setExpDetector(void* detector) { m_detector = detector; }
    // Copies the frame's face record (null: none).
    void setFaces(const algorithm_result_face_st* faces);
    void setExpDetectorConfig(uint64_t ability) { m_ability = ability; }
    void setForceDetect(bool force) { m_force = force; }

private:
    void notify(const vqe_face_expression_st& record, int32_t faceCount);

    void* m_detector = nullptr;
    uint64_t m_ability = 0;
    std::set<int32_t> m_faceIds;
    bool m_force = false;
    bool m_hasFaces = false;
    algorithm_result_face_st m_faces;
};

class ExpressionDetectAlgorithm : public AlgorithmBase {
public:
    static constexpr int kInitFailed = -25;
    static constexpr uint64_t kSubOptionMask = 0x17000000000ull;

    ExpressionDetectAlgorithm();
    ~ExpressionDetectAlgorithm() override;
    const char* getClassName() const override { return "ExpressionDetectAlgorithm"; }

    // Registers the creator for requirement bit 12; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    void release() override;
    int enableAlgorithm(VqeRequirement requirement) override;
    void setAlgorithmRuntimeParam(int64_t, float) override {}
    const std::string getHandleKey() override { return "expression_detect"; }
    std::string getRequirementTag() const override { return "expressionDetect"; }
    int getAdditionalResources(const char* const*& list) override;
    void parseParam(cJSON* json, algorithm_internal_param_st* param) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    std::shared_ptr<VRC::Task> generateSynTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                               VRC::CBundle& bundle, double timestamp, float scaleX,
                                               float scaleY) override;
    // The ability word and force flag after the bundle and the parameter file had their say.
    void configParams(VRC::CBundle& bundle, uint64_t& ability, bool& force) const;

    void* detector() const { return m_detector; }
    bool moduleShared() const { return m_shared.isShared(); }

private:
    void fill(ExpressionDetectTask& task, const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
              VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY);

    ResourceFinder* m_finder = nullptr;
    void* m_detector = nullptr;
    Zask::ZaskSharedHandle m_shared{Zask::EXPRESSION_DETECT};
    std::shared_ptr<ExpressionDetectTask> m_synTask;
};

}  // namespace VQE
