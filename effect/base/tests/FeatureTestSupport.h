#pragma once
// Recording stand-ins for the feature and effect tests: a chain node that
// journals its life-cycle calls, a hook filter, an effect manager and a test
// feature type registered with the feature, parser and filter factories.

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/EffectConfigParseUtil.h"
#include "effect/base/EffectAudioPlayer.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/base/FeatureClipControl.h"
#include "effect/base/FeatureHookFilter.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace feature_test {

using Journal = std::vector<std::string>;

// A filter that journals the life-cycle calls and answers a chosen resource state.
class RecordingFilter : public VQE::VQEFilter {
public:
    explicit RecordingFilter(Journal* journal = nullptr) : m_journal(journal) {}
    ~RecordingFilter() override { note("deleted " + m_tag); }
    int32_t checkResExistOrLoaded() override { return resState; }
    void onInit() override { note("onInit"); }
    void onLoaded() override { note("onLoaded"); }
    void onEnable() override { note("onEnable"); }
    void onDisable() override { note("onDisable"); }
    void setEnable(bool value) override {
        note(value ? "setEnable 1" : "setEnable 0");
        VQE::VQEFilter::setEnable(value);
    }
    void processNewFrame(VRC::CBundle&, int32_t index) override { note("process " + std::to_string(index)); }
    void setJournal(Journal* journal) { m_journal = journal; }

    int32_t resState = 0x100;

private:
    void note(const std::string& s) {
        if (m_journal) m_journal->push_back(s);
    }
    Journal* m_journal;
};

class FakeHookFilter : public RecordingFilter, public VQE::FeatureHookFilter {
public:
    explicit FakeHookFilter(int flag) : hookFlag(flag) {}
    VQE::VQEProtocol* asProtocol() override { return this; }
    void setInnerProtocol(VQE::VQEProtocol* p) override { inner = p; }
    void setHooked(bool h) override { hooked = h; }
    void setHookFlag(int f) override { hookFlag = f; }
    void setBlendSetting(int v) override { blend = v; }
    VQE::VQEProtocol* inner = nullptr;
    bool hooked = false;
    int hookFlag = 0;
    int blend = 0;
};

// The test feature type: its own type name and clip control for "sequenceAnimation".
class TestFeature : public VQE::VQEBaseFeature, public VQE::FeatureClipControl {
public:
    TestFeature() { m_type = "TestFeature"; }
    const char* getClassName() const override { return "VQEBaseFeature"; }
    void playClip(const char* e, const char* c, int32_t loops, float speed) override {
        clips.push_back(std::string("play ") + e + " " + c + " " + std::to_string(loops) + " " +
                        std::to_string(static_cast<int>(speed)));
    }
    void setClipFps(const char* e, const char* c, float fps) override {
        clips.push_back(std::string("fps ") + e + " " + c + " " + std::to_string(static_cast<int>(fps)));
    }
    void resumeClip(const char* e, const char* c, bool r) override {
        clips.push_back(std::string(r ? "resume " : "pause ") + e + " " + c);
    }
    void appearClip(const char* e, const char* c, bool a) override {
        clips.push_back(std::string(a ? "appear " : "disappear ") + e + " " + c);
    }
    void resetClip(const char* e, const char* c) override { clips.push_back(std::string("reset ") + e + " " + c); }
    std::vector<std::string> clips;
};

class TestParser : public VQE::BaseParser {
public:
    VQE::vqe_protocol_param_st* createProtocol() override {
        auto* p = new VQE::vqe_protocol_param_st();
        p->filterType = "TestFilter";
        return p;
    }
};

// Registers "TestFeature" with the three factories, the hook filter maker and
// the script classes; safe to call from every test.
inline void registerTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    VQE::VQEFeatureFactory::registerFeature("TestFeature", [] { return new TestFeature(); });
    VQE::ParserFactory::registerParser("TestFeature", [] { return new TestParser(); });
    VQE::VQEFilterFactory::registerFilter("TestFilter", [] { return new RecordingFilter(); });
    VQE::FeatureHookFilter::setMaker([](int flag) { return new FakeHookFilter(flag); });
    VQE::registerEffectScriptClasses();
}

// The effect manager as features and effects see it.  Its script state opens
// after the test classes are bound, so that scripts see them.
class FakeEffectManager : public VQE::LuaEventBase, public VQE::EffectInterface {
public:
    FakeEffectManager() {
        registerTestTypes();
        scriptsMgr().Init();
    }
    const char* getClassName() const override { return "LuaEventBase"; }
    VQE::RenderCache* getRenderCache() override { return nullptr; }
    bool isEffectManager() const override { return true; }
    VQS::VqeEventSystem* getEventSystem() override { return bus; }
    double getTimeStamp() override { return 1.5; }
    int32_t getInputWidth() override { return 720; }
    int32_t getInputHeight() override { return 1280; }
    bool getUseLustrin() override { return useLustrin; }
    bool getEnableNativeBuffer() override { return nativeBuffer; }
    bool getBgmEnable() override { return bgmEnable; }
    const VQE::vqe_effect_platform_config_st* getEffectPlatformConfig() override { return platform; }
    void addFeatureToHandlesManager(VQE::VQEBaseFeature* f) override { table[f] = true; }
    void removeFeatureFromHandlesManager(VQE::VQEBaseFeature* f) override { table.erase(f); }
    void postRenderMessage(int id, long a, long b, const char* text) override {
        posted.push_back(std::to_string(id) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                         (text ? text : ""));
    }

    VQS::VqeEventSystem* bus = nullptr;
    bool useLustrin = false;
    bool nativeBuffer = false;
    bool bgmEnable = true;
    const VQE::vqe_effect_platform_config_st* platform = nullptr;
    std::map<VQE::VQEBaseFeature*, bool> table;
    std::vector<std::string> posted;
};

// Counts notifications of one payload kind drained from a bus.
template <class T>
class NtfCounter : public VQS::IEventConsumer {
public:
    explicit NtfCounter(VQS::VqeEventSystem* bus) {
        InitEventSystem(bus);
        addConsumerFunc(&NtfCounter::on);
    }
    bool on(const VQS::NtfEvent<T>* e) {
        received.push_back(e->data());
        layers.push_back(e->m_layer);
        return false;
    }
    std::vector<T> received;
    std::vector<int> layers;
};

class FakeAudioPlayer : public VQE::EffectAudioPlayer {
public:
    explicit FakeAudioPlayer(Journal* j) : journal(j) {}
    int32_t getPlayerCount() override { return 3; }
    void setPlayerIndex(int32_t i) override { journal->push_back("index " + std::to_string(i)); }
    void startPlay() override { journal->push_back("start"); }
    void restartPlay() override { journal->push_back("restart"); }
    void stopPlay() override { journal->push_back("stop"); }
    void setLoop(int32_t n) override { journal->push_back("loop " + std::to_string(n)); }
    void setVolume(float v) override { journal->push_back("volume " + std::to_string(static_cast<int>(v * 10))); }
    void setLoopIndex(int32_t) override {}
    void setTime(float) override {}
    void endPlay(int32_t i) override { journal->push_back("end " + std::to_string(i)); }
    bool isPlaying(int32_t i) override { return i != 1; }
    void pausePlayer(int32_t i) override { journal->push_back("pause " + std::to_string(i)); }
    void resumePlayer(int32_t i) override { journal->push_back("resume " + std::to_string(i)); }
    int32_t getLoopIndex(int32_t i) override { return i * 10; }
    float getTime(int32_t) override { return 0.5f; }
    Journal* journal;
};

}  // namespace feature_test
