#pragma once
// Detector wrapper of requirement bit 0: face detection and landmarks.  The
// face module is shared with the algorithm graph's face node: whichever side
// initialises first creates it, the other adopts it.  The wrapper publishes
// the face record under "facedetect" and the mouth, teeth and face masks
// under "mouth_mask", "teeth_mask" and "face_mask".
//
// The mask records are double-buffered with the face records: a task fills
// the set that belongs to the slot it writes, so an asynchronous run never
// touches the masks the frame thread publishes.

#include <cstdint>
#include <memory>
#include <string>

#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "effect/algorithm/FaceDetect/FaceDetectTaskZV.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"

namespace VQE {

struct algorithm_param_face_detect : algorithm_internal_param_st {
    bool ShouldGenerateTask = true;
    void reset() override { ShouldGenerateTask = true; }
};

class FaceDetectAlgorithmZV : public AlgorithmBase {
public:
    static constexpr int32_t kDefaultMaxFaceNum = 5;
    static constexpr int64_t kCreateConfig = 0x20007F;
    static constexpr int64_t kMultiFaceCreateConfig = 0x24007F;
    static constexpr int32_t kExtraModelConfig = 0x900;
    static constexpr uint64_t kForceConfig = 0x1000;
    static constexpr uint64_t kMultiFaceConfig = 0x40000;
    // Sub-option bits the wrapper keeps when enabled.
    static constexpr uint64_t kSubOptionMask = 0xF7F00000ull;
    static constexpr int32_t kFaceCountMessage = 23;

    FaceDetectAlgorithmZV();
    ~FaceDetectAlgorithmZV() override;
    const char* getClassName() const override { return "FaceDetectAlgorithmZV"; }

    // Registers the creator for requirement bit 0; returns 1.
    static int registerAlgorithm();

    int init(ResourceFinder* finder) override;
    void release() override;
    int enableAlgorithm(VqeRequirement requirement) override;
    void setChangeMsg(int id, bool value) override;
    const std::string getHandleKey() override { return "facedetect"; }
    void setAlgorithmIntParam(const std::string& name, int value) override;
    int getAlgorithmIntParam(const std::string& name) override;
    void setAlgorithmRuntimeParam(int64_t, float) override {}
    std::string getAlgorithmName() override { return "FaceDetectAlgorithmZV"; }
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    std::shared_ptr<VRC::Task> generateSynTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                               VRC::CBundle& bundle, double timestamp, float scaleX,
                                               float scaleY) override;
    void SetResult(VRC::CBundle& bundle) override;
    std::unique_ptr<algorithm_internal_result_st> copyResultBuffer() override;
    std::unique_ptr<algorithm_internal_result_st> copyResultBufferByIndex(int slot) override;
    void parseParam(cJSON* json, algorithm_internal_param_st* param) override;
    std::string getRequirementTag() const override { return "faceDetect"; }
    int getAdditionalResources(const char* const*& list) override;

    bool shouldGenerateTask() const;

    // Test and diagnostic access.
    void* moduleHandle() const { return m_handle; }
    bool fastMode() const { return m_fastMode; }
    uint64_t lastDetectConfig() const { return m_lastDetectConfig; }
    bool moduleShared() const { return m_shared.isShared(); }

private:
    struct MaskSet {
        std::shared_ptr<algorithm_result_mouth_mask_info_st> mouth;
        std::shared_ptr<algorithm_result_teeth_mask_info_st> teeth;
        std::shared_ptr<algorithm_result_face_mask_info_st> face;
    };

    void _obtainHandle();
    void _retainHandle();
    void _checkHandle();
    // Sets the image, detector, scales and mask records; returns the configuration
    // the enabled sub-options ask for.
    uint64_t prepareTask(FaceDetectTaskZV& task, const uint8_t* data, int32_t width, int32_t height,
                         int32_t rotation, double timestamp, float scaleX, float scaleY, int slot);
    bool multiFace() const;
    // Passes the detect interval and the maximum face count to the module.
    void sendModuleParams();

    void* m_handle = nullptr;
    Zask::ZaskSharedHandle m_shared{Zask::FACE};
    bool m_changeMsg = false;
    int32_t m_lastFaceCount = 0;
    int32_t m_blinkLatch[10] = {};
    int32_t m_lastForce = -1;
    int32_t m_lastDetectInterval = -1;
    MaskSet m_masks[2];
    algorithm_result_mouth_mask_info_st m_emptyMouth;
    algorithm_result_teeth_mask_info_st m_emptyTeeth;
    algorithm_result_face_mask_info_st m_emptyFace;
    bool m_fastMode = false;
    // Whether the extra model (contours, irises, masks) is loaded; without
    // it the detection asks for none of them.
    bool m_extraLoaded = true;
    uint64_t m_lastDetectConfig = 0;
    int32_t m_maxFaceNum = kDefaultMaxFaceNum;
    std::shared_ptr<FaceDetectTaskZV> m_synTask;
};

}  // namespace VQE
