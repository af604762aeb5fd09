#pragma once
// Shared pieces of the effect manager tests: an algorithm side that records
// what the manager asks of it, and a whole effect manager on a real GL
// context with a small source and destination texture.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace em_test {

inline VqeRequirement req(std::initializer_list<int> algorithms) {
    VqeRequirement r;
    for (int b : algorithms) r.setAlgorithm(b);
    return r;
}

// What the recording algorithm side was asked, and how it answers.
struct SideLog {
    std::vector<std::string> calls;
    std::vector<VQE::GraphRuntimeInfo> prepared;
    std::vector<VQE::GraphRuntimeInfo> executed;
    std::vector<VQE::FrameTaskInfo> tasks;
    std::vector<uint8_t> bufferPixels;
    int bufferWidth = 0, bufferHeight = 0;
    float bufferScaleX = 0, bufferScaleY = 0;
    // Answers.
    bool activated = false;
    bool graphRuns = false;
    VqeRequirement graphBits;
    int taskResult = 0;
    bool hasFaceTracker = false;
};

class RecordingSide : public VQE::AlgorithmSystemInterface {
public:
    explicit RecordingSide(SideLog* log) : m_log(log) {}
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement&) override { return 0; }
    void setRenderManager(VQE::RenderManager* rm) override { m_log->calls.push_back(rm ? "renderManager" : "noRM"); }
    int processWithBuffer(const uint8_t* data, int32_t w, int32_t h, int32_t, int32_t, VRC::CBundle&, float sx,
                          float sy) override {
        m_log->calls.push_back("buffer");
        m_log->bufferPixels.assign(data, data + static_cast<size_t>(w) * h * 4);
        m_log->bufferWidth = w;
        m_log->bufferHeight = h;
        m_log->bufferScaleX = sx;
        m_log->bufferScaleY = sy;
        return 0;
    }
    int createFrameTask(const VQE::FrameTaskInfo& task) override {
        m_log->calls.push_back("task");
        m_log->tasks.push_back(task);
        return m_log->taskResult;
    }
    void releaseFrameTask() override { m_log->calls.push_back("releaseTask"); }
    bool faceModelMatrix(const AIFaceInfoBase& face, int32_t w, int32_t h, float m[16]) override {
        if (!m_log->hasFaceTracker) return false;
        for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(face.id * 100 + i + w + h);
        return true;
    }
    bool graphActivated() override { return m_log->activated; }
    void setAppTimestamp(double t) override { m_log->calls.push_back("timestamp " + std::to_string(t)); }
    VqeRequirement graphRequirement(const VqeRequirement& r) override {
        VqeRequirement g;
        g.algorithmReq = r.algorithmReq & m_log->graphBits.algorithmReq;
        return g;
    }
    bool graphHasAlgorithms(const VqeRequirement&) override { return m_log->graphRuns; }
    void checkEnvContext() override { m_log->calls.push_back("checkEnv"); }
    VQE::GraphProcessInfo getProcessInfo(const VqeRequirement& r) override {
        m_log->calls.push_back("processInfo");
        VQE::GraphProcessInfo info;
        info.requirement = r;
        info.servesFrame = m_log->graphRuns;
        return info;
    }
    void beginFrame() override { m_log->calls.push_back("beginFrame"); }
    int prepareGraph(const VQE::GraphProcessInfo&, const VQE::GraphRuntimeInfo& rt) override {
        m_log->calls.push_back("prepare " + std::to_string(rt.sourceIndex));
        m_log->prepared.push_back(rt);
        return 0;
    }
    int executeGraph(const VQE::GraphProcessInfo&, const VQE::GraphRuntimeInfo& rt) override {
        m_log->calls.push_back("execute " + std::to_string(rt.sourceIndex));
        m_log->executed.push_back(rt);
        return 0;
    }
    void cleanUnusedHandle() override { m_log->calls.push_back("clean"); }

private:
    SideLog* m_log;
};

inline char* noFinder(void*, const char*, const char*) { return nullptr; }

// A whole effect manager (render API GLES 3) on a real context with a 16 x 8
// source holding a test pattern and a destination.
class GlEffectManagerFixture : public rm_test::GlFrameTest<16, 8> {
protected:
    void SetUp() override {
        GlFrameTest::SetUp();
        rm_test::registerRenderTestTypes();
        manager = std::make_unique<VQE::EffectManager>();
        if (withSide) {
            manager->setAlgorithmSystemFactory(
                [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new RecordingSide(&side)); });
        }
        manager->setRenderApi(1);
        manager->setDisplayMetric(W, H);
        ASSERT_EQ(manager->init(nullptr, &noFinder, "gl", nullptr), 0);
    }
    void TearDown() override {
        manager.reset();
        GlFrameTest::TearDown();
    }

    bool withSide = false;  // set before SetUp to give the manager a recording algorithm side
    SideLog side;
    std::unique_ptr<VQE::EffectManager> manager;
};

}  // namespace em_test
