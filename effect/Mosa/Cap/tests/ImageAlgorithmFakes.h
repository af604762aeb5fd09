#pragma once
// Recording stand-ins of the image algorithm capability's algorithm side: an
// algorithm system that publishes fixed records into the bundle it runs
// with and answers results by exact bit set, a detector whose configuration
// and int parameters can be read back, and an algorithm graph manager that
// serves a chosen set of bits and records every step of the graph path.

#include <bitset>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/ZaskAlgorithm/AlgorithmManagerInterface.h"
#include "effect/ZaskAlgorithm/ZaskABConfig.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmEffectInterface.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "render_core/core/CBundle.h"

namespace image_algorithm_test {

inline std::bitset<128> bitsOf(std::initializer_list<int> list) {
    std::bitset<128> b;
    for (int i : list) b.set(static_cast<size_t>(i));
    return b;
}

struct TaggedResult : algorithm_internal_result_st {
    explicit TaggedResult(int v) : value(v) {}
    int value;
    algorithm_internal_result_st* clone() const override { return new TaggedResult(*this); }
    void clear() override { value = 0; }
};

// A detector that only keeps its parameters.
class RecordingDetector : public VQE::AlgorithmBase {
public:
    int init(ResourceFinder*) override { return 0; }
    void release() override {}
    const std::string getHandleKey() override { return "recording"; }
    VQE::AlgorithmTask* generateTask(const uint8_t*, int32_t, int32_t, int32_t, VRC::CBundle&, double, float,
                                     float) override {
        return nullptr;
    }
    void setAlgorithmIntParam(const std::string& name, int value) override { ints[name] = value; }
    int getAlgorithmIntParam(const std::string& name) override { return ints.count(name) ? ints[name] : -1; }
    std::map<std::string, int> ints;
};

// What the fake algorithm system saw and what it answers.
struct AlgorithmLog {
    std::vector<VqeRequirement> refreshed;
    std::vector<VqeAlgorithmArrayExtParam> params;
    std::vector<int32_t> formats;
    std::vector<float> scales;
    int runs = 0;
    int destroyed = 0;
    int processResult = 0;
    // Results by exact bit set.
    std::map<std::string, std::unique_ptr<TaggedResult>> results;
    // Detectors by exact bit set.
    std::map<std::string, std::unique_ptr<RecordingDetector>> detectors;
    // Published into the run bundle.
    algorithm_result_cat_face_st pets;
    algorithm_result_face_st faces;
    std::unique_ptr<algorithm_result_hair_color_st> hair = std::make_unique<algorithm_result_hair_color_st>();
    algorithm_result_matting_st sky;
};

class FakeAlgorithmSystem : public VQE::AlgorithmSystemInterface {
public:
    explicit FakeAlgorithmSystem(AlgorithmLog* log) : m_log(log) {}
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement& r) override {
        m_log->refreshed.push_back(r);
        return 0;
    }
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t, int32_t format, VRC::CBundle& bundle,
                          float scaleX, float) override {
        ++m_log->runs;
        m_log->formats.push_back(format);
        m_log->scales.push_back(scaleX);
        bundle.SetHandle("petfacedetect", &m_log->pets);
        bundle.SetHandle("facedetect", &m_log->faces);
        bundle.SetHandle("haircolor", m_log->hair.get());
        bundle.SetHandle("skyseg", &m_log->sky);
        return m_log->processResult;
    }
    void destroyAlgorithm() override { ++m_log->destroyed; }
    VqeAlgorithmArrayExtParam* getAlgorithmExtParamPointer() override { return &m_current; }
    void setAlgorithmExtParam(const VqeAlgorithmArrayExtParam* p) override {
        if (p) {
            m_current = *p;
            m_log->params.push_back(*p);
        }
    }
    algorithm_internal_result_st* getAlgorithmResult(const std::bitset<128>& bits) override {
        auto it = m_log->results.find(bits.to_string());
        return it == m_log->results.end() ? nullptr : it->second.get();
    }
    VQE::AlgorithmInterface* getAlgorithm(const std::bitset<128>& bits) override {
        auto it = m_log->detectors.find(bits.to_string());
        return it == m_log->detectors.end() ? nullptr : it->second.get();
    }

    VqeAlgorithmArrayExtParam m_current;

private:
    AlgorithmLog* m_log;
};

inline VQE::ImageAlgorithmCap::AlgorithmSystemFactory fakeSystemFactory(AlgorithmLog* log) {
    return [log] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new FakeAlgorithmSystem(log)); };
}

// What the fake graph manager saw, and which bits it serves.
struct GraphLog {
    struct Refresh {
        std::vector<std::string> names;
        std::vector<std::string> paths;
        VqeRequirement requirement;
        bool flag = false;
    };
    struct Prepared {
        VqeRequirement requirement;
        VqeAlgorithmArrayExtParam extParam;
        VQE::ZaskRuntimeInfo runtime;
        bool hasSource = false;
        int32_t sourceFormat = -1;
    };
    struct Executed {
        VqeRequirement requirement;
        VQE::ZaskRuntimeInfo runtime;
        std::vector<uint8_t> pixels;  // bytesPerRow x bufferHeight as the graph saw them
        LustrinEngine::LEAlgorithmManager* attached = nullptr;
    };

    bool activated = true;
    std::bitset<128> served;
    // Published into the graph's bundle by each execution (null: nothing).
    algorithm_result_cat_face_st* publishPets = nullptr;

    int inits = 0;
    VQE::AlgorithmManagerInterface::InitConfig config;
    std::vector<int> abModes;
    VQE::EffectManager* madeFor = nullptr;
    bool destroyed = false;
    std::vector<std::pair<int, int>> displays;
    std::vector<Refresh> refreshes;
    std::vector<Prepared> prepared;
    std::vector<Executed> executed;
    std::vector<int32_t> pipelineIndices;
    std::vector<int32_t> pipeResets;
    std::vector<int32_t> graphResets;
    std::vector<LustrinEngine::LEAlgorithmManager*> attachments;
    std::vector<std::tuple<std::bitset<128>, std::string, int64_t>> intParams;
    std::vector<std::tuple<std::bitset<128>, std::string, std::string>> stringParams;
    VQE::ZaskABConfig::StatusMap tags;
};

class FakeAlgorithmManager : public VQE::AlgorithmManagerInterface {
public:
    explicit FakeAlgorithmManager(GraphLog* log) : m_log(log), m_ab(nullptr, nullptr) {}
    ~FakeAlgorithmManager() override {
        m_log->tags = m_ab.getStickerAlgorithmTags();
        m_log->destroyed = true;
    }
    void init(const InitConfig& config) override {
        ++m_log->inits;
        m_log->config = config;
    }
    void initABConfig(int mode) override { m_log->abModes.push_back(mode); }
    bool isActivated() override { return m_log->activated; }
    void attachAlgorithmManager(LustrinEngine::LEAlgorithmManager* manager) override {
        m_attached = manager;
        m_log->attachments.push_back(manager);
    }
    LustrinEngine::LEAlgorithmManager* getAlgorithmManager() const override { return m_attached; }
    VQE::ZaskABConfig* getZaskABConfig() override { return &m_ab; }
    void setDisplayMetric(int width, int height) override { m_log->displays.emplace_back(width, height); }
    void refreshAlgorithmGraphConfig(const std::vector<VQE::ZaskAlgorithmEffectInterface*>& effects,
                                     const VqeRequirement& requirement, bool flag) override {
        GraphLog::Refresh refresh;
        for (auto* effect : effects) {
            refresh.names.push_back(effect->getEffectName());
            refresh.paths.push_back(effect->getEffectPath());
        }
        refresh.requirement = requirement;
        refresh.flag = flag;
        m_log->refreshes.push_back(refresh);
    }
    bool isZaskAlgorithmToExecute(const VqeRequirement& requirement) override {
        return (requirement.algorithmReq & m_log->served).any();
    }
    VQE::ZaskProcessInfo getProcessInfo(const VqeRequirement& requirement,
                                        const VqeAlgorithmArrayExtParam& extParam) override {
        VQE::ZaskProcessInfo info;
        info.requirement = requirement;
        info.zaskRequirement.algorithmReq = requirement.algorithmReq & m_log->served;
        info.extParam = extParam;
        info.isZaskAlgorithmToExecute = isZaskAlgorithmToExecute(requirement);
        return info;
    }
    int prepare(const VQE::ZaskProcessInfo& info, const VQE::ZaskRuntimeInfo& runtime) override {
        GraphLog::Prepared prepared;
        prepared.requirement = info.requirement;
        prepared.extParam = info.extParam;
        prepared.runtime = runtime;
        prepared.hasSource = runtime.srcTexture != nullptr;
        if (runtime.srcTexture) prepared.sourceFormat = runtime.srcTexture->pixelFormat;
        m_log->prepared.push_back(prepared);
        return 0;
    }
    int processAlgorithmTexture(const VQE::ZaskProcessInfo& info, const VQE::ZaskRuntimeInfo& runtime) override {
        GraphLog::Executed executed;
        executed.requirement = info.requirement;
        executed.runtime = runtime;
        executed.attached = m_attached;
        if (runtime.srcTexture && runtime.srcTexture->cpuBuffer) {
            const size_t bytes = static_cast<size_t>(runtime.bytesPerRow) * runtime.bufferHeight;
            executed.pixels.assign(runtime.srcTexture->cpuBuffer, runtime.srcTexture->cpuBuffer + bytes);
        }
        if (m_log->publishPets && runtime.bundle) runtime.bundle->SetHandle("petfacedetect", m_log->publishPets);
        m_log->executed.push_back(std::move(executed));
        return 0;
    }
    void setCurrentPipelineIndex(int32_t index) override { m_log->pipelineIndices.push_back(index); }
    void resetAlgorithmResultByPipeIndex(int32_t index) override { m_log->pipeResets.push_back(index); }
    void resetZaskAlgorithmResult(int32_t index) override { m_log->graphResets.push_back(index); }
    bool setEffectNodeIntParam(const std::bitset<128>& mask, const std::string& key, int64_t value) override {
        m_log->intParams.emplace_back(mask, key, value);
        return true;
    }
    bool setEffectNodeStringParam(const std::bitset<128>& mask, const std::string& key,
                                  const std::string& value) override {
        m_log->stringParams.emplace_back(mask, key, value);
        return true;
    }
    const VQE::ZaskABConfig::StatusMap& tags() const { return m_ab.getStickerAlgorithmTags(); }

private:
    GraphLog* m_log;
    VQE::ZaskABConfig m_ab;
    LustrinEngine::LEAlgorithmManager* m_attached = nullptr;
};

}  // namespace image_algorithm_test
