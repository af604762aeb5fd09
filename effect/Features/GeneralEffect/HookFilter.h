#pragma once
// A filter that holds a named place in a feature chain without a package of
// its own.  Three roles:
//  - a hook point (VQEEffect::addBaseFeature): passes the frame through, by
//    drawing it into its own target or by aliasing its output to its input;
//  - a wrapper around an inner protocol (VQEBaseFeature::clone): renders the
//    inner filter again with the hook's own input and output;
//  - a measuring point for scripts: queued hook commands are computed on a
//    tenth-size CPU copy of the input (frame brightness, brightness outside a
//    matting mask, a mask's rectangle) and fetched once by name.
//
// The CPU copy is taken only while commands wait; at most MAX_COMMANDS wait
// (the oldest are dropped).  A hook without frame buffer aliases its output
// texture to its input (same GL name) and gives the texture its own name back
// when it dies.  Only chained hooks notify their targets.  Frame thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GFCommand.h"
#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/base/FeatureHookFilter.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/SharePtr.h"

namespace VQE {

class HookFilter : public VQEFilter, public FeatureHookFilter {
public:
    static constexpr size_t MAX_COMMANDS = 10;
    static constexpr int32_t HOOK_FRAME_BRIGHTNESS = 0;
    static constexpr int32_t HOOK_BACKGROUND_BRIGHTNESS = 1;
    static constexpr int32_t HOOK_MASK_RECT = 1001;
    static constexpr int32_t HOOK_REMOVE = 20000;

    HookFilter() : HookFilter(true) {}
    explicit HookFilter(bool useFrameBuffer);
    ~HookFilter() override;

    // Installs the maker that features and effects use for their hooks.
    static void registerMaker();

    const char* getClassName() const override { return "HookFilter"; }

    // FeatureHookFilter.
    VQEProtocol* asProtocol() override { return this; }
    void setInnerProtocol(VQEProtocol* inner) override { m_innerProtocol = inner; }
    void setHooked(bool hooked) override { m_chained = hooked; }
    void setHookFlag(int flag) override { m_useRenderTarget = flag != 0; }
    void setBlendSetting(int value) override { m_blendSetting = value; }

    VQEProtocol* getInnerProtocol() const { return m_innerProtocol; }
    bool isChained() const { return m_chained; }

    // VQEFilter.
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override;
    VRC::Texture* getOutputTexture() override;
    void setViewport(const VRC::Viewport& viewport) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void notifyAllTarget(VRC::CBundle& bundle) override;

    // Commands.
    void pushCommand(GFCommandBase* command);
    void pushHookCommand(const std::string& name, int32_t hookKind);
    void pushHookCommand(const std::string& name, int32_t hookKind, float value1, float value2,
                         const std::vector<float>& values, const std::string& text);
    size_t pendingCommandCount() const { return m_commands.size(); }

    // Results, each read once.
    float getFloatData(const std::string& name);
    std::vector<float> getFloatArray(const std::string& name);
    // The valid segmentation-mask record with a texture under `name`, or null:
    // first among the filter's own results, then in the effect's render
    // cache, where the frame-grab filter keeps the records scripts asked for.
    // Records are kept by type, apart from the other results, so a name of
    // another kind of result never reads as a record.
    SegMaskInfo* getSegMaskInfo(const std::string& name);
    // Keeps a reference on `info` under `name` (null removes the name).
    void setSegMaskInfo(const std::string& name, SegMaskInfo* info);
    VRC::CBundle& resultBundle() { return m_results; }

    // Takes the tenth-size CPU copy of the input; false without one.
    virtual bool takeCpuCopy(VRC::CBundle& bundle);
    // Runs the queued commands on the CPU copy.
    void processCPUAlgorithm(VRC::CBundle& bundle);

    int cpuWidth() const { return m_cpuWidth; }
    int cpuHeight() const { return m_cpuHeight; }

private:
    std::map<std::string, VRC::SharePtr<VRC::Texture>> m_privateTextures;
    VQEProtocol* m_innerProtocol = nullptr;
    bool m_chained = false;
    unsigned m_savedTextureId = 0;
    int m_blendSetting = 0;
    std::deque<VRC::SharePtr<GFCommandBase>> m_commands;
    VRC::CBundle m_results;
    std::map<std::string, VRC::SharePtr<SegMaskInfo>> m_segMaskInfos;
    std::set<std::string> m_resultNames;
    std::unique_ptr<VQEFilter> m_scaleFilter;
    std::vector<uint8_t> m_cpuImage;  // RGBA
    int m_cpuWidth = 0;
    int m_cpuHeight = 0;
};

}  // namespace VQE
