#pragma once
// The root of the framework's own detector wrappers.  The factory makes them,
// the algorithm system owns them (one per requirement bit) and calls them on
// the frame thread under its algorithms mutex.  A wrapper serves the bits of
// getType(); its results are records it owns and publishes in the frame
// bundle under getHandleKey().  Failures are negative codes, never throws.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

class ResourceFinder;
struct VqeAlgorithmArrayExtParam;

namespace VRC {
class CBundle;
class Worker;
}  // namespace VRC

namespace Zask {
class ZaskAlgorithmHandleManager;
}

namespace VQE {

class AlgorithmFrameTask;
class AlgorithmSystemInterface;
class CpuImageBuffer;
class EffectInterface;
struct AlgorithmMessage;

using AlgorithmBits = std::bitset<128>;

class AlgorithmInterface {
public:
    virtual ~AlgorithmInterface() = default;

    virtual int init(ResourceFinder* finder) = 0;
    virtual int initWithMonitor(ResourceFinder* finder) = 0;
    virtual VRC::CBundle* getAlgorithmConfig() = 0;
    virtual void setAlgorithmIntParam(const std::string& name, int value) = 0;
    virtual int getAlgorithmIntParam(const std::string& name) = 0;
    virtual void clearAlgorithmConfig() = 0;
    virtual void setDeviceName(const std::string& name) = 0;
    virtual void setSync(bool sync) = 0;
    virtual int enableAlgorithm(VqeRequirement requirement) = 0;
    virtual VqeRequirement isAlgorithmEnable() = 0;
    virtual int process(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, int32_t pixelFormat,
                        VRC::CBundle& bundle, float scaleX, float scaleY, EffectInterface* effect) = 0;
    virtual void dealMessage(AlgorithmMessage& message) = 0;
    virtual void release() = 0;
    virtual void allRelease() = 0;
    virtual void attachWorker(VRC::Worker* worker) = 0;
    virtual algorithm_internal_result_st* getResult(int slot) = 0;
    virtual AlgorithmBits getType() = 0;
    virtual void setChangeMsg(int id, bool value) = 0;
    virtual int64_t getExecuteTime() = 0;
    virtual const std::string getHandleKey() = 0;
    virtual void setAlgorithmExtParam(VqeAlgorithmArrayExtParam* param) = 0;
    virtual void setAlgorithmRuntimeParam(int64_t key, float value) = 0;
    virtual bool isAlgorithmUsePreprocessedBuffer() = 0;
    virtual void setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& value) = 0;
    virtual bool isSupportFrontFacing() const = 0;
    virtual int processTask(AlgorithmFrameTask* frameTask, EffectInterface* effect, CpuImageBuffer* image) = 0;
    virtual std::string getAlgorithmName() = 0;

    // What the system sets on a wrapper it makes (not owned).
    virtual void setAlgorithmSystem(AlgorithmSystemInterface* system) = 0;
    virtual void setHandleManager(Zask::ZaskAlgorithmHandleManager* handleManager) = 0;
    virtual void setDisplaySize(uint32_t width, uint32_t height) = 0;
};

}  // namespace VQE
