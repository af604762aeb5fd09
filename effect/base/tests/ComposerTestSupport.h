#pragma once
// A test feature that takes composer values and brush calls and records them.

#include <map>
#include <string>
#include <vector>

#include "effect/base/Brush2DInterface.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace composer_test {

class BrushFeature : public rm_test::TypedFeature, public VQE::Brush2DInterface {
public:
    BrushFeature() : TypedFeature("TestBrush") {}
    int setIntensity(const std::string& key, float value) override {
        values[key] = value;
        return 0;
    }
    int getIntensity(const std::string& key, float& value) override {
        auto it = values.find(key);
        if (it == values.end()) return -1;
        value = it->second;
        return 0;
    }
    bool handleComposerUpdateNodeEvent(const VQS::NtfEvent<VQS::ComposerNodeEvent>* e) override {
        events.push_back(std::string(e->data().path) + "|" + e->data().tag);
        return false;
    }
    bool setBrush2DEnabled(const std::string& key, bool on) override { return note("enable " + key + (on ? " 1" : " 0")); }
    bool setBrush2DParameters(const std::string& key, const vqe_brush2d_param_st*) override { return note("setParam " + key); }
    bool getBrush2DParameters(const std::string& key, vqe_brush2d_param_st*) override { return note("getParam " + key); }
    bool clearBrush2DStrokes(const std::string& key) override { return note("clear " + key); }
    bool undoBrush2DStroke(const std::string& key) override { return note("undo " + key); }
    bool redoBrush2DStroke(const std::string& key) override { return note("redo " + key); }
    bool getBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st*) override { return note("getStrokes " + key); }
    bool setBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st*, bool) override {
        return note("setStrokes " + key);
    }
    bool setBrush2DStrokesAlpha(const std::string& key, float*, int64_t count) override {
        return note("alpha " + key + " " + std::to_string(count));
    }
    bool getComposerBrush2DOverlapped(const std::string& key, float*, bool& out) override {
        out = true;
        return note("overlapped " + key);
    }

    std::map<std::string, float> values;
    std::vector<std::string> events;
    std::vector<std::string> calls;
    bool handles = true;

private:
    bool note(const std::string& call) {
        calls.push_back(call);
        return handles;
    }
};

inline void registerComposerTestTypes() {
    rm_test::registerRenderTestTypes();
    static bool done = false;
    if (done) return;
    done = true;
    VQE::VQEFeatureFactory::registerFeature("TestBrush", [] { return new BrushFeature(); });
    VQE::ParserFactory::registerParser("TestBrush", [] { return new rm_test::TypedParser("TestTintRedFilter"); });
}

}  // namespace composer_test
