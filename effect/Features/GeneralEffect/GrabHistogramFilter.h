#pragma once
// The filter of a general-effect histogram pass ("GrabHistogram").  It draws
// nothing into the chain: its input goes on unchanged to its targets.  On
// command it converts a rectangle of the frame to YCbCr at a quarter of the
// filter's size, reads it back and builds the cumulative distribution of the
// first channel (optionally averaged over the last three measurements).  A
// histogram command matches that distribution against the reference and
// publishes the 256-entry lookup table as a 256 x 1 texture in the render
// cache; a histogram-calculation command sends the distribution to the
// scripts as a histogram event.
//
// Every record it stores is removed from the render cache when it dies.
// Frame thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GFCommand.h"
#include "effect/base/RCResultBase.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec4.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class RenderCommand;
class RenderObject;
class Texture;
}  // namespace VRC

namespace VQE {

class RenderCache;

class GrabHistogramFilter : public VQEFilter {
public:
    static constexpr const char* FILTER_TYPE = "GrabHistogram";
    static constexpr int kBins = 256;

    GrabHistogramFilter();
    ~GrabHistogramFilter() override;

    const char* getClassName() const override { return "GrabHistogramFilter"; }

    bool draw(VRC::CBundle&) override { return false; }
    void active(bool) override {}
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void notifyAllTarget(VRC::CBundle& bundle) override;

    // Takes a reference.
    void pushCommand(GFCommandBase* command);
    size_t pendingCommandCount() const { return m_commandQueue.size(); }
    // Index 0..255; the reference distribution follows when bin 255 is set.
    void setRefHistogram(float value, int index);
    void setCalAverageHistEnable(bool enable) { m_averageEnabled = enable; }

    void initialize();
    void initDownloadCmd(const std::string& fragmentShader);
    void processCommand(VRC::CBundle& bundle, RenderCache* cache);
    void grabHistogram(RenderCache* cache, const std::string& name);
    void calculateHistogram(const std::string& key, const std::string& fragmentShader, const VRC::Vec4& rect);
    // False when nothing could be measured (a download size of 0).
    bool downloadInputTexData(const std::string& fragmentShader, const VRC::Vec4& rect);
    void calCDF();
    std::array<float, kBins> calAverageHist() const;
    void histogramMatching();
    // The plain search over every level (any reference).
    void histogramMatchingReference();
    // A frame distribution to match (tests and measurements without a read-back).
    void setHistogram(const std::array<float, kBins>& cdf) { m_histogram = cdf; }
    void generateMappingTexture(const std::string& name);
    void storeTextureToCache(RenderCache* cache, const std::string& name);
    void updateRefCDF();
    // Takes a read-back (RGBA, width x height) as the next measurement's
    // input, for measuring CPU images without a render pass.
    void setDownloadImage(const uint8_t* rgba, int width, int height);

    const std::array<float, kBins>& histogram() const { return m_histogram; }
    const std::array<float, kBins>& refCDF() const { return m_refCDF; }
    const std::array<uint8_t, kBins>& mapping() const { return m_mapping; }
    VRC::Texture* mappingTexture() const { return m_mappingTexture.get(); }
    const std::vector<uint8_t>& pixelImage() const { return m_pixelImage; }
    const std::string& fragmentShader() const { return m_fragmentShader; }
    int getDownloadWidth() const { return m_downloadWidth; }
    int getDownloadHeight() const { return m_downloadHeight; }
    int measurementCount() const { return m_measurements; }

private:
    std::deque<VRC::SharePtr<GFCommandBase>> m_commandQueue;
    std::map<std::string, VRC::SharePtr<RCResultBase>> m_ownedResults;
    std::array<float, kBins> m_refHistogram{};
    std::array<float, kBins> m_refCDF{};
    bool m_refMonotone = true;
    std::array<float, kBins> m_histogram{};
    std::array<std::array<float, kBins>, 3> m_history{};
    int m_historySize = 3;
    int m_historyIndex = 0;
    bool m_averageEnabled = true;
    std::array<uint8_t, kBins> m_mapping{};
    VRC::SharePtr<VRC::Texture> m_mappingTexture;
    VRC::SharePtr<VRC::RenderObject> m_quad;
    int m_downloadWidth = 0;
    int m_downloadHeight = 0;
    VRC::Viewport m_downloadViewport;
    VRC::SharePtr<VRC::Texture> m_downloadTexture;
    VRC::SharePtr<VRC::RenderCommand> m_downloadCommand;
    std::string m_fragmentShader;
    std::vector<uint8_t> m_pixelImage;
    bool m_filterInitialized = false;
    int m_measurements = 0;
};

}  // namespace VQE
