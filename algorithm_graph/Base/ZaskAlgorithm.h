#pragma once
// Base of every algorithm a graph node runs: type, input and output type
// tables, parameter stores with dirty flags and change hooks, frame skipping,
// a profiler of the lifecycle stages, model loading, and the fixed order of
// the lifecycle hooks.  Concrete algorithms override the `_do` hooks.
//
// Hook statuses: bit 0 set means success; 8 a required parameter is missing,
// 16 not ready, 32 an input is missing or an output was not produced.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/AlgorithmMessage.h"
#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmProfiler.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/Base/ZaskID.h"
#include "algorithm_graph/Base/ZaskStructParam.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class ZaskApplication;
class ZaskAlgorithmHandleManager;
struct ZaskAlgorithmModel;
struct ZaskAlgorithmNodeContext;

enum ZaskAlgorithmStatus : uint32_t {
    ZASK_STATUS_SUCCESS = 1,
    ZASK_STATUS_PARAM_MISSING = 8,
    ZASK_STATUS_NOT_READY = 16,
    ZASK_STATUS_INPUT_MISSING = 32,
};

inline bool isStatusSuccess(uint32_t status) { return (status & 1u) != 0; }

// Per-node overrides handed to doFixParams; any pointer may be null.
struct ZaskAlgorithmParamOverrides {
    const std::unordered_map<std::string, int64_t>* intParams = nullptr;
    const std::unordered_map<std::string, float>* floatParams = nullptr;
    const std::unordered_map<std::string, std::string>* stringParams = nullptr;
    const BaseStructParam* structParam = nullptr;
};

class ZaskAlgorithm : public LustrinEngine::RefBase {
public:
    using IntParams = std::unordered_map<std::string, int64_t>;
    using FloatParams = std::unordered_map<std::string, float>;
    using StringParams = std::unordered_map<std::string, std::string>;
    using TypeTable = std::unordered_map<uint32_t, AlgorithmResultType>;

    explicit ZaskAlgorithm(ZaskApplication* application = nullptr);

    // Configuration and parameters.
    void preConfig(const ZaskAlgorithmConfig& config);
    void updateIntParam(const IntParams& params);
    void updateFloatParam(const FloatParams& params);
    void updateStringParam(const StringParams& params);
    void updateStructParam(const std::shared_ptr<BaseStructParam>& param);
    void setParamIfNoOverride(const ZaskAlgorithmParamOverrides* overrides, const std::string& key, int64_t value);
    void setParamIfNoOverride(const ZaskAlgorithmParamOverrides* overrides, const std::string& key, float value);
    void setParamIfNoOverride(const ZaskAlgorithmParamOverrides* overrides, const std::string& key,
                              const std::string& value);
    // A key never seen counts as changed and is entered as dirty.
    bool isParamDirty(const std::string& key);
    void markDirty();
    void clearDirty();
    // Forwards dirty integer and float parameters to _doApplyParam by id.
    void applyParams(const std::unordered_map<int32_t, std::string>& idToKey);

    const IntParams& getIntParams() const { return m_intParams; }
    const FloatParams& getFloatParams() const { return m_floatParams; }
    const StringParams& getStringParams() const { return m_stringParams; }
    const std::shared_ptr<BaseStructParam>& getStructParam() const { return m_structParam; }

    // Lifecycle.
    void init();
    void execute(ZaskAlgorithmNodeContext& context);
    void destroy();
    bool isInit() const { return m_initialised; }
    bool isDestroyed() const { return m_destroyed; }
    // True when this frame is skipped.
    bool checkSkip();
    void preApply(ZaskAlgorithmNodeContext& context);

    // Queries.
    AlgorithmType getType() const { return m_type; }
    ZaskID getID() const { return ZaskID::of(this); }
    ZaskAlgorithmProfiler* getProfiler() const { return m_profiler.get(); }
    const TypeTable& getOutputTypeMap() const { return m_outputTypes; }
    const TypeTable& getInputTypeMap() const { return m_inputTypes; }
    AlgorithmResultType getResultType(uint32_t output) const;
    bool checkInputSupport(uint32_t input, AlgorithmResultType type) const;
    ZaskApplication* getApplication() const { return m_application; }

    // 0 success, -998 no resource finder, -1000 model missing or empty,
    // otherwise what _doLoadModel answered.  The model bytes are released.
    int32_t loadAlgorithmModel(ZaskAlgorithmModel& model, bool modified = false);

    void attachZaskAlgorithmHandleManager(ZaskAlgorithmHandleManager* manager) { m_handleManager = manager; }
    ZaskAlgorithmHandleManager* getHandleManager() const { return m_handleManager; }
    // Updates the process-wide record from a message of type 6, 7 or 8 and
    // returns a copy in `out`; false (nothing changed) for other types.  A
    // null message only reads.
    static bool getOrCreateDeviceInfo(const AlgorithmMessage* message, ZaskDeviceInfo* out = nullptr);

    // Reconcile the values that the enabled graph nodes of one merged node
    // give a key.  The base takes the first value (an empty list leaves `out`).
    virtual void mergeIntParam(const std::string& key, const std::vector<int64_t>& values, int64_t& out) const;
    virtual void mergeFloatParam(const std::string& key, const std::vector<float>& values, float& out) const;
    virtual void mergeStringParam(const std::string& key, const std::vector<std::string>& values,
                                  std::string& out) const;
    virtual void mergeStructParam(const std::vector<std::shared_ptr<BaseStructParam>>& values,
                                  std::shared_ptr<BaseStructParam>& out) const;
    virtual uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides);
    virtual void dealMessage(const AlgorithmMessage& message);

protected:
    ~ZaskAlgorithm() override;

    virtual int32_t _doLoadModel(ZaskAlgorithmModel& model);
    virtual uint32_t _doPreConfig(const ZaskAlgorithmConfig& config);
    virtual uint32_t _doInit() = 0;
    virtual uint32_t _doDestroy();
    virtual uint32_t _doApply(ZaskAlgorithmNodeContext& context);
    virtual uint32_t _doExecute(ZaskAlgorithmNodeContext& context) = 0;
    virtual uint32_t _doDraw(ZaskAlgorithmNodeContext& context);
    virtual void _doApplyParam(int32_t id, float value);
    virtual void onIntParamChange(const std::string& key, int64_t value);
    virtual void onFloatParamChange(const std::string& key, float value);
    virtual void onStringParamChange(const std::string& key, const std::string& value);
    virtual void onStructParamChange(const std::shared_ptr<BaseStructParam>& param);

    // Stores the value without hook or dirty flag.
    void writeIntParam(const std::string& key, int64_t value) { m_intParams[key] = value; }

    AlgorithmType m_type = INVALID;
    TypeTable m_inputTypes;
    TypeTable m_outputTypes;
    IntParams m_intParams;
    FloatParams m_floatParams;
    StringParams m_stringParams;
    std::shared_ptr<BaseStructParam> m_structParam;
    std::unordered_map<std::string, bool> m_dirty;
    ZaskApplication* m_application = nullptr;
    void* m_handle = nullptr;
    LustrinEngine::SharePtr<ZaskAlgorithmProfiler> m_profiler;
    ZaskAlgorithmHandleManager* m_handleManager = nullptr;
    int32_t m_skipFrames = 0;
    int32_t m_skipCountdown = 0;
    bool m_initialised = false;
    bool m_destroyed = false;
};

// What the factory gives a type without creator.  It never becomes ready:
// its init reports "not ready" (16), so its node never executes it.
class ZaskEmptyAlgorithm : public ZaskAlgorithm {
public:
    explicit ZaskEmptyAlgorithm(ZaskApplication* application = nullptr) : ZaskAlgorithm(application) {}

protected:
    uint32_t _doInit() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    bool m_warned = false;
};

}  // namespace Zask
