#pragma once
// What the effect manager needs of the algorithm side: the framework's own
// detection tasks (the algorithm system) and the algorithm graph (its
// manager).  The algorithm issues implement it; until one is attached the
// manager treats the algorithm side as absent and answers -9 where a step of
// the frame needs it.  Every graph operation has a harmless default, so an
// algorithm side without a graph only implements the task operations.

#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/algorithm/AlgorithmPreProcessConfig.h"

namespace VRC {
class CBundle;
}
namespace VQS {
class VqeEventSystem;
}

class ResourceFinder;
class AlgorithmStatisticsInfo;
struct VqeAlgorithmArrayExtParam;
struct vqe_face_106_st;
struct algorithm_internal_result_st;
struct AIFaceInfoBase;

namespace VQE {

class AlgorithmInterface;
class AlgorithmManager;
class EffectInterface;
struct AlgorithmMessage;
class RenderManager;
struct ZaskProcessInfo;

// The graph's answer for one frame's requirement: the bits it serves,
// whether it serves the frame at all, and the manager's own request of the
// frame (none without a graph).  Each frame keeps its own answer, so a
// pipeline's request is never replaced by a later frame's.
struct GraphProcessInfo {
    VqeRequirement requirement;
    bool servesFrame = false;
    std::shared_ptr<const ZaskProcessInfo> request;
};

// One source of the frame as the graph sees it (texture or CPU buffer).
struct GraphRuntimeInfo {
    uint32_t textureId = 0;
    void* deviceTexture = nullptr;
    // RGBA pixels of the pre-process size on the CPU path, else null.
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    VRC::CBundle* bundle = nullptr;
    AlgorithmPreProcessConfig preProcess;
    int32_t sourceIndex = 0;
    int32_t lastPreparedIndex = 0;
    // The pipeline whose results the graph writes (-1: the graph's current one).
    int32_t pipelineIndex = -1;
    double timestamp = 0.0;
    int64_t frameSequence = 0;
    int32_t orientation = 0;
    // 2, or 0 when the bundle says the device rotation is forward.
    int32_t rotation = 2;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool buffer = false;
    std::string modelTag;
};

// One detection job of the tasks on one GPU source.
struct FrameTaskInfo {
    int64_t frameSequence = 0;
    VqeRequirement requirement;
    uint32_t textureId = 0;
    int32_t width = 0;   // pre-process size
    int32_t height = 0;
    int32_t orientation = 0;
    float relativeWidth = 1.0f;  // source size / pre-process size
    float relativeHeight = 1.0f;
    VRC::CBundle* bundle = nullptr;
    // The task's id (the source's index), its wrappers' result slot (-1:
    // their read slot), the pre-processing size and the effect it runs for.
    int32_t taskId = 0;
    int32_t resultSlot = 0;
    AlgorithmPreProcessConfig preProcess = AlgorithmPreProcessConfig::ZERO;
    EffectInterface* effect = nullptr;
};

class AlgorithmSystemInterface {
public:
    virtual ~AlgorithmSystemInterface() = default;

    // ---- Detection tasks
    // 0 or a negative code; a failure ends the instance's init with it.
    virtual int init(ResourceFinder* finder, const std::string& deviceName, VQS::VqeEventSystem* eventSystem) = 0;
    // Brings the running algorithms in line with the requirement.
    virtual int refreshAlgorithm(const VqeRequirement& requirement) = 0;
    virtual void setDisplayMetric(int32_t /*width*/, int32_t /*height*/) {}
    virtual void setRenderManager(RenderManager* /*renderManager*/) {}
    // Analyses one RGBA (or `format`) CPU frame into the bundle.
    virtual int processWithBuffer(const uint8_t* data, int32_t width, int32_t height, int32_t orientation,
                                  int32_t format, VRC::CBundle& bundle, float scaleX, float scaleY) = 0;
    // Runs the tasks of the requirement on one GPU source of the frame.
    virtual int createFrameTask(const FrameTaskInfo& /*task*/) { return 0; }
    // Ends the frame's tasks (after the last source).
    virtual void releaseFrameTask() {}
    virtual void resetAlgorithmConfig() {}
    virtual void destroyAlgorithm() {}
    virtual int setReplayMode(int32_t /*mode*/, const std::string& /*name*/) { return 0; }
    virtual int32_t getReplayMode() { return 0; }
    // The model matrix (column-major 4x4) of a face for the display size, from
    // the face tracker; false when there is none.
    virtual bool faceModelMatrix(const AIFaceInfoBase& /*face*/, int32_t /*displayWidth*/,
                                 int32_t /*displayHeight*/, float /*matrix*/[16]) {
        return false;
    }
    // What the detector wrappers and their tasks use of the system.  The
    // asynchronous lock lets one wrapper task detect at a time (any thread).
    virtual void lockAsyn() {}
    virtual void unlockAsyn() {}
    // The system's stored extra parameters (null: none); wrappers keep the pointer.
    virtual VqeAlgorithmArrayExtParam* getAlgorithmExtParamPointer() { return nullptr; }
    virtual bool getPictureEditAppMode() { return false; }
    // The result published for exactly these requirement bits (graph first), or null.
    virtual algorithm_internal_result_st* getAlgorithmResult(const std::bitset<128>& /*bits*/) { return nullptr; }
    // The model-load statistics wrappers add their records to (null: none).
    virtual AlgorithmStatisticsInfo* getStatistics() { return nullptr; }
    // Replaces the stored extra parameters with a copy (null: none).
    virtual void setAlgorithmExtParam(const VqeAlgorithmArrayExtParam* /*param*/) {}
    // Makes every detector run on the next frame whatever its interval.
    virtual void setAlgorithmForce(bool /*force*/) {}
    // The detector running for exactly these bits (its configuration bundle
    // and int parameters), or null; owned by the system.
    virtual AlgorithmInterface* getAlgorithm(const std::bitset<128>& /*bits*/) { return nullptr; }
    // Hands a sensor or gesture message to every algorithm.  The payloads
    // the message's bundle points at live only for the call: keep copies.
    virtual void dispatchMessage(AlgorithmMessage& /*message*/) {}
    // Run-time parameters by numeric key, for the detectors that know the key.
    virtual void setAlgorithmRuntimeParam(int64_t /*key*/, float /*value*/) {}
    virtual void setAlgorithmRuntimeParam(int64_t /*key*/, const std::vector<int>& /*values*/) {}
    // Whether a detector kind reports its changes as messages.
    virtual void setAlgorithmChangeMsg(int /*kind*/, bool /*value*/) {}
    virtual bool getAlgorithmChangeMsg(int /*kind*/) { return false; }
    // The summed execution time of the detectors of these bits.
    virtual int64_t getExecuteTime(const std::bitset<128>& /*bits*/) { return -1; }
    virtual void setStickerUseSlamCoexist(bool /*coexist*/) {}
    // The configuration bundle of the detector made for exactly these bits,
    // or null when the system runs none.
    virtual VRC::CBundle* getAlgorithmConfig(const std::bitset<128>& /*bits*/) { return nullptr; }

    // ---- Algorithm graph
    // The manager the graph operations forward to (not owned; null: none).
    void setGraphManager(AlgorithmManager* manager) { m_graphManager = manager; }
    AlgorithmManager* graphManager() const { return m_graphManager; }
    // Whether the graph path is active at all.
    virtual bool graphActivated();
    virtual void setAppTimestamp(double time);
    // The bits of the requirement the graph runs itself (handed on to the tasks without them).
    virtual VqeRequirement graphRequirement(const VqeRequirement& requirement);
    // Whether the graph has algorithms to run for the requirement.
    virtual bool graphHasAlgorithms(const VqeRequirement& requirement);
    virtual void checkEnvContext();
    virtual GraphProcessInfo getProcessInfo(const VqeRequirement& requirement);
    virtual void beginFrame() {}
    // Builds or updates the merged graph for the frame's request.
    virtual int prepareGraph(const GraphProcessInfo& info, const GraphRuntimeInfo& runtime);
    // Executes the prepared graph on the source.
    virtual int executeGraph(const GraphProcessInfo& info, const GraphRuntimeInfo& runtime);
    // Releases module handles the graph no longer uses.
    virtual void cleanUnusedHandle();
    // Forgets a pipeline's earlier results before it detects again; the
    // graph's own results too when the graph does not serve the frame.
    virtual void graphResetPipeline(int32_t pipelineIndex, bool servesFrame);
    // The graph's own input size (ZERO: none).
    virtual AlgorithmPreProcessConfig graphInputConfig();
    // Whether the graph's configuration asks for the SLAM input size.
    virtual bool graphWantsSlamInput() { return false; }
    // Settings the graph takes before the detection tasks do (nothing without a graph).
    virtual void graphSetRuntimeParam(int64_t key, float value);
    virtual void graphSetRuntimeParam(int64_t key, const std::vector<int>& values);
    virtual void graphSetForce(bool force);
    // Named parameters of the graph nodes serving the bits.
    virtual void graphSetNodeIntParam(const std::bitset<128>& bits, const std::string& name, int64_t value);
    virtual void graphSetNodeFloatParam(const std::bitset<128>& bits, const std::string& name, float value);
    virtual void graphSetNodeStringParam(const std::bitset<128>& bits, const std::string& name,
                                         const std::string& value);
    // The extra parameters the graph's frame request carries from now on (a copy).
    void setGraphExtParam(const VqeAlgorithmArrayExtParam& param);
    // Whether the graph path will run the graph algorithm of that type.
    virtual bool graphRunsType(int32_t type);
    virtual void graphSetStickerUseSlamCoexist(bool coexist);

private:
    AlgorithmManager* m_graphManager = nullptr;
    // Set from the app's thread, read by the frame.
    std::mutex m_extParamMutex;
    std::shared_ptr<const VqeAlgorithmArrayExtParam> m_graphExtParam;
};

}  // namespace VQE
