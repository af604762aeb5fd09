#pragma once
// Shared pieces of the second engine's tests: a render engine without a GL
// back end (commands are accepted and dropped), recording systems and
// behaviours registered under test names, and a log of what happened.

#include <functional>
#include <string>
#include <vector>

#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "second_engine/Component.h"
#include "second_engine/Entity.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"
#include "second_engine/System.h"

namespace se_test {

// Pipelines over textures without GL objects.
class PlainPipelineManager : public VRC::RenderPipelineManager {
public:
    VRC::RenderPipeline* createColorTexturePipeline(const std::string& name, VRC::Texture* texture,
                                                    VRC::DepthFormat) override {
        auto* pipeline = new VRC::RenderPipelineSingleAtt(name);
        auto* target = new VRC::TextureTarget(name);
        target->setTexture(texture);
        pipeline->m_colorTarget = target;
        return pipeline;
    }
};

// A texture that only keeps its size.
class SizedTexture : public VRC::Texture {
public:
    SizedTexture() : VRC::Texture("sized") {}
    unsigned getWidth() const override { return m_w; }
    unsigned getHeight() const override { return m_h; }
    bool initWithData(const void*, VRC::PixelFormat, unsigned width, unsigned height, bool,
                      unsigned) override {
        m_w = width;
        m_h = height;
        return true;
    }
    unsigned m_w = 0, m_h = 0;
};

// Accepts pushes (it has no queues) and creates nothing; its pipeline
// manager makes plain pipelines.
class NullRenderEngine : public VRC::RenderEngine {
public:
    NullRenderEngine() { m_renderPipelineManager = std::make_unique<PlainPipelineManager>(); }
    bool init(bool) override { return true; }
    VRC::RenderTarget* createTextureTarget(const std::string&, VRC::Texture*, bool,
                                           const VRC::Color&) override {
        return nullptr;
    }
    VRC::RenderTarget* createRenderTarget(const std::string&, const VRC::TargetSetting&) override {
        return nullptr;
    }
    VRC::RenderTarget* createDepthStencilTarget(const std::string&,
                                                const VRC::TargetSetting&) override {
        return nullptr;
    }
};

// What the recording systems and behaviours did, in order.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}

// A render system that writes every call into the journal under its tag.
template <const char* Tag>
class RecordingSystem : public QuorEngine::RenderSystem {
    QUOR_CLASS_NAMES(Tag, "RenderSystem")

public:
    ~RecordingSystem() override { journal().push_back(std::string(Tag) + ".destroyed"); }
    void onPreUpdate(double) override { journal().push_back(std::string(Tag) + ".pre"); }
    void onUpdate(unsigned int layer, double) override {
        journal().push_back(std::string(Tag) + ".update(" + std::to_string(layer) + ")");
    }
    void onPostUpdate(double) override { journal().push_back(std::string(Tag) + ".post"); }
    void onRender(unsigned int layer, const QuorEngine::RenderContext&) override {
        journal().push_back(std::string(Tag) + ".render(" + std::to_string(layer) + ")");
    }
    void onNotifyComponentRemoved(QuorEngine::Component* c) override {
        journal().push_back(std::string(Tag) + ".removed " + c->getClassType().getName());
    }
};

inline constexpr char kRecA[] = "RecordA";
inline constexpr char kRecB[] = "RecordB";
using RecordA = RecordingSystem<kRecA>;
using RecordB = RecordingSystem<kRecB>;

// A behaviour whose callbacks are set by the test.
class ScriptedBehavior : public QuorEngine::BehaviorComponent {
    QUOR_CLASS_NAMES("ScriptedBehavior", "BehaviorComponent")

public:
    QuorEngine::Component* clone() override {
        return QuorEngine::QuorRegistry::create<ScriptedBehavior>();
    }
    void onStarted(const QuorEngine::FrameContext& c) override {
        ++started;
        if (onStart) onStart(c);
    }
    void onUpdate(const QuorEngine::FrameContext& c) override {
        ++updates;
        if (update) update(c);
    }
    void onBeforeRender(const QuorEngine::RenderContext&) override { phases += "b"; }
    void onRender(const QuorEngine::RenderContext&) override { phases += "r"; }
    void onAfterRender(const QuorEngine::RenderContext&) override { phases += "a"; }
    bool onEvent(const QuorEngine::Event& e, const QuorEngine::FrameContext& c) override {
        ++events;
        return event ? event(e, c) : false;
    }

    std::function<void(const QuorEngine::FrameContext&)> onStart;
    std::function<void(const QuorEngine::FrameContext&)> update;
    std::function<bool(const QuorEngine::Event&, const QuorEngine::FrameContext&)> event;
    int started = 0;
    int updates = 0;
    int events = 0;
    std::string phases;
};

// A second behaviour class, so one entity can hold two behaviours.
class OtherBehavior : public ScriptedBehavior {
    QUOR_CLASS_NAMES("OtherBehavior", "BehaviorComponent")

public:
    QuorEngine::Component* clone() override {
        return QuorEngine::QuorRegistry::create<OtherBehavior>();
    }
};

// Registers the test classes above (once per process).
inline void registerTestClasses() {
    using namespace QuorEngine;
    QuorRegAgent<RecordA> a(&createQuorObject<RecordA>);
    QuorRegAgent<RecordB> b(&createQuorObject<RecordB>);
    QuorRegAgent<ScriptedBehavior> s(&createQuorObject<ScriptedBehavior>);
    QuorRegAgent<OtherBehavior> o(&createQuorObject<OtherBehavior>);
}

}  // namespace se_test
