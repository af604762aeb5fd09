#pragma once
// The scheduler of the framework's own detector wrappers, one per effect
// manager.  It keeps one wrapper per requirement bit the graph does not
// serve (made through the factory when the requirement changes), runs them
// on every frame (plain buffers or frame tasks), owns the worker of the
// asynchronous wrappers and a pool of CPU images, and reads the frame
// texture back for the frame tasks.  Everything runs on the frame thread
// except lockAsyn/unlockAsyn, which wrapper tasks call on the worker.

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/CpuImageBuffer.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"
#include "effect/effect_framework/algorithm/AlgorithmInterface.h"
#include "effect/effect_framework/algorithm/AlgorithmStatisticsInfo.h"
#include "render_core/core/CBundle.h"

namespace VRC {
class RenderEngine;
class SingleThreadWorker;
}  // namespace VRC

namespace VQE {

class EffectManager;
class RenderUtils;

// Orders requirement sets by their numeric value, so a pass over the
// wrappers visits them in ascending bit order.
struct Bitset_Key_compare {
    bool operator()(const AlgorithmBits& a, const AlgorithmBits& b) const;
};

class AlgorithmSystem : public AlgorithmSystemInterface {
public:
    static constexpr int kWorkerStackSize = 131072;

    AlgorithmSystem();
    ~AlgorithmSystem() override;
    AlgorithmSystem(const AlgorithmSystem&) = delete;
    AlgorithmSystem& operator=(const AlgorithmSystem&) = delete;

    // ---- the effect manager's interface
    int init(ResourceFinder* finder, const std::string& deviceName, VQS::VqeEventSystem* eventSystem) override;
    int refreshAlgorithm(const VqeRequirement& requirement) override;
    void setDisplayMetric(int32_t width, int32_t height) override;
    void setRenderManager(RenderManager* renderManager) override { m_renderManager = renderManager; }
    int processWithBuffer(const uint8_t* data, int32_t width, int32_t height, int32_t orientation, int32_t format,
                          VRC::CBundle& bundle, float scaleX, float scaleY) override;
    int createFrameTask(const FrameTaskInfo& task) override;
    void releaseFrameTask() override;
    void resetAlgorithmConfig() override;
    void destroyAlgorithm() override { destoryAlgorithm(); }
    int setReplayMode(int32_t mode, const std::string& name) override;
    int32_t getReplayMode() override { return m_replayMode; }
    void lockAsyn() override { m_asynMutex.lock(); }
    void unlockAsyn() override { m_asynMutex.unlock(); }
    VqeAlgorithmArrayExtParam* getAlgorithmExtParamPointer() override { return &m_extParam; }
    bool getPictureEditAppMode() override { return m_pictureEditMode; }
    AlgorithmStatisticsInfo* getStatistics() override { return &m_statistics; }
    algorithm_internal_result_st* getAlgorithmResult(const std::bitset<128>& bits) override;

    // ---- the full operation set
    void attachEffectManager(EffectManager* manager);
    void attachZaskAlgorithmManager(AlgorithmManager* manager) { m_algorithmManager = manager; }
    void setHandleManager(Zask::ZaskAlgorithmHandleManager* manager) { m_handleManager = manager; }
    void setStickerUseSlamCoexist(bool coexist) override { m_stickerSlamCoexist = coexist; }
    void setPictureEditAppMode(bool mode) { m_pictureEditMode = mode; }
    bool slamCoexist() const { return m_slamCoexist || m_stickerSlamCoexist; }
    int deviceConfig(const VRC::CBundle& bundle);
    VRC::CBundle getInitBundle();
    // The requirement-bit form of the frame-task creation.
    AlgorithmFrameTask* createFrameTask(int32_t id, const VqeRequirement& requirement, uint32_t textureId,
                                        int32_t width, int32_t height, int32_t rotation, int32_t pixelFormat,
                                        VRC::CBundle* bundle, float scaleX, float scaleY,
                                        const AlgorithmPreProcessConfig& config, EffectInterface* effect,
                                        int32_t resultSlot);
    AlgorithmFrameTask* getFrameTask(int32_t id);
    void setAlgorithmSync(const AlgorithmBits& bits, bool sync);
    void setAlgorithmChangeMsg(int id, bool value) override;
    bool getAlgorithmChangeMsg(int id) override;
    int64_t getExecuteTime(const AlgorithmBits& bits) override;
    VRC::CBundle* getAlgorithmConfig(const AlgorithmBits& bits) override;
    AlgorithmInterface* getAlgorithm(const AlgorithmBits& bits) override;
    void setAlgorithmExtParam(const VqeAlgorithmArrayExtParam* param) override;
    VqeAlgorithmArrayExtParam getAlgorithmExtParam();
    void setAlgorithmForce(bool force) override;
    void setAlgorithmRuntimeParam(int64_t key, float value) override;
    void setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& value) override;
    void dispatchMessage(AlgorithmMessage& message) override;
    int setAlgoPreConfig(uint64_t key, const std::string& value);
    std::string getAlgoPreConfig(uint64_t key);
    void destoryAlgorithm();
    void destoryAlgorithm(const AlgorithmBits& bits);

    // ---- images
    LustrinEngine::SharePtr<CpuImageBuffer> allocateImageBuffer(int32_t width, int32_t height, int32_t rotation,
                                                                int32_t pixelFormat, float scaleX, float scaleY);
    // Drops the first idle pooled buffer, smallest first.
    void clearImageBuffers();
    size_t pooledImageCount() const { return m_imagePool.size(); }
    // Draws the texture into the buffer at its size and reads it back (GRAY8:
    // packed four pixels per texel).  False without a render manager.  With
    // `utils` the work runs on their engine (the pipeline stage's own, whose
    // context is current on the stage thread) instead of the render manager's.
    bool preProcessTextureToBuffer(uint32_t textureId, CpuImageBuffer* buffer, RenderUtils* utils = nullptr);
    // Copies the graph's "blit" image of the frame into the task's images;
    // false when the graph made none.
    bool copyGraphBlitImage(AlgorithmFrameTask& task);
    // A new buffer with the pixels flipped as cv::flip does (RGBA8888 or GRAY8 only).
    static LustrinEngine::SharePtr<CpuImageBuffer> filpImageBuffer(CpuImageBuffer* buffer, int flipCode);

    EffectManager* effectManager() const { return m_effectManager; }
    // The device name init was given.
    const std::string& deviceName() const { return m_deviceName; }
    const VqeRequirement& lastRequirement() const { return m_lastRequirement; }
    uint32_t displayWidth() const { return static_cast<uint32_t>(m_displayWidth > 0 ? m_displayWidth : 0); }
    uint32_t displayHeight() const { return static_cast<uint32_t>(m_displayHeight > 0 ? m_displayHeight : 0); }

private:
    // The pipeline whose graph results the bit queries read.
    int32_t resultPipelineIndex() const;
    std::vector<LustrinEngine::SharePtr<AlgorithmFrameTask>> m_frameTasks;
    // Released frame tasks nobody else holds, reused by the next frames.
    std::vector<LustrinEngine::SharePtr<AlgorithmFrameTask>> m_spareFrameTasks;
    ResourceFinder* m_resourceFinder = nullptr;
    std::string m_deviceName;
    VQS::VqeEventSystem* m_eventSystem = nullptr;
    std::mutex m_initBundleMutex;
    VRC::CBundle m_initBundle;
    std::map<AlgorithmBits, std::unique_ptr<AlgorithmInterface>, Bitset_Key_compare> m_algorithms;
    std::multimap<uint32_t, LustrinEngine::SharePtr<CpuImageBuffer>> m_imagePool;
    RenderManager* m_renderManager = nullptr;
    VRC::RenderEngine* m_renderEngine = nullptr;
    std::map<int, bool> m_changeMessages;
    int32_t m_flag = 111;
    std::unique_ptr<VRC::SingleThreadWorker> m_worker;
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    std::mutex m_extParamMutex;
    VqeAlgorithmArrayExtParam m_extParam;
    std::recursive_mutex m_algorithmsMutex;
    std::mutex m_asynMutex;
    VqeRequirement m_lastRequirement;
    int32_t m_replayMode = 0;
    std::mutex m_preConfigMutex;
    std::unordered_map<uint64_t, std::string> m_preConfigs;
    EffectManager* m_effectManager = nullptr;
    Zask::ZaskAlgorithmHandleManager* m_handleManager = nullptr;
    bool m_slamCoexist = false;
    bool m_stickerSlamCoexist = false;
    AlgorithmStatisticsInfo m_statistics;
    bool m_pictureEditMode = false;
    AlgorithmManager* m_algorithmManager = nullptr;
};

}  // namespace VQE
