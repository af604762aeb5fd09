#pragma once
// The filter of a general-effect grab pass ("GrabFrame").  It draws nothing
// into the chain: its input goes on unchanged to its targets.  It executes
// the commands its feature queues: copy a scaled rectangle of the frame into
// a named render-cache texture, snapshot the frame's detection results into
// named records, move and remove results, build segmentation-mask records on
// hook requests, publish its input under its cache target key, and read the
// frame back at a quarter of its size for pixel sampling by scripts.
//
// Every grab renders at once, so later passes of the same frame read the
// results.  Every record this filter stores is kept in m_ownedResults and
// removed from the render cache when the filter dies.  The render targets it
// makes are its own (never registered with the engine by name), so its
// destruction cannot remove other filters' targets.  Frame thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GFCommand.h"
#include "effect/base/RCResultBase.h"
#include "effect/base/RCResultTexture.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec4.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class RenderCommand;
class RenderTarget;
class Texture;
}  // namespace VRC

struct algorithm_result_matting_st;

namespace VQE {

class ContourInfoVector;
class RenderCache;
class SegMaskInfo;

class GrabFrameFilter : public VQEFilter {
public:
    static constexpr const char* FILTER_TYPE = "GrabFrame";
    static constexpr const char* BASE_DRAW_PROGRAM = "base_draw";

    // (frame bundle, algorithm key, render cache, result name, index).
    using SegMaskGenerator =
        std::function<bool(VRC::CBundle&, const std::string&, RenderCache*, const std::string&, int)>;

    GrabFrameFilter();
    ~GrabFrameFilter() override;

    const char* getClassName() const override { return "GrabFrameFilter"; }

    // Takes a reference; hooks go to their own queue.
    void pushCommand(GFCommandBase* command);
    size_t pendingCommandCount() const { return m_commandQueue.size(); }
    size_t pendingHookCount() const { return m_hookQueue.size(); }

    bool handleUpdate(VRC::CBundle* bundle) override;
    bool draw(VRC::CBundle&) override { return false; }
    void active(bool) override {}
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void notifyAllTarget(VRC::CBundle& bundle) override;

    void processCommand(VRC::CBundle& bundle, RenderCache* cache);
    // rect: (left, top, right, bottom) in texture coordinates of the input.
    void grabFrame(RenderCache* cache, const std::string& name, int displayWidth, int displayHeight,
                   int pixelFormat, const vqe_rectf_t& rect, float scaleX, float scaleY);
    void grabAlgorithm(VRC::CBundle& bundle, RenderCache* cache, const std::string& name, int algorithm,
                       int param1, int param2);
    // The frame's colours with the matting mask as alpha, or null.
    VRC::Texture* renderMattingResult(const algorithm_result_matting_st& result);
    bool grabHook(VRC::CBundle& bundle, RenderCache* cache, GFCommandHook* hook);

    // Segmentation-mask records (the generators).
    void initSegMaskInfoGenFunc();
    bool attachContourInfo(VRC::CBundle& bundle, const uint8_t* mask, int width, int height,
                           ContourInfoVector& contours);
    static bool attachSegmentMaskRect(const uint8_t* mask, int width, int height, vqe_rectf_t& rect);

    // Pixel download at a quarter of the filter's texture size.
    bool downloadInputTexData();
    // (r, g, b, a) of download pixel (x, y) as 0..255; zeros outside it.
    VRC::Vec4 getPixelColor(int x, int y) const;
    int getDownloadWidth() const { return m_downloadWidth; }
    int getDownloadHeight() const { return m_downloadHeight; }

    const std::map<std::string, VRC::SharePtr<RCResultBase>>& ownedResults() const { return m_ownedResults; }

private:
    bool drawQuad(VRC::Texture* source, VRC::Texture* destination, const std::string& programName,
                  const char* fragment, const VRC::Viewport& viewport, const float* uvs, bool strip,
                  VRC::Texture* second = nullptr);
    void storeOwned(RenderCache* cache, const std::string& name, RCResultBase* result);
    void releaseContourHandle();
    // The record under `name` reset for a new frame, or a new one stored as ours.
    SegMaskInfo* segMaskRecord(RenderCache* cache, const std::string& name);
    // Uploads the mask into the record's texture (made on first use); false
    // when the texture cannot be made.
    bool uploadMask(SegMaskInfo* record, const uint8_t* data, int width, int height, int pixelFormat,
                    int firstWidth, int firstHeight);
    void initDownloadCmd();
    // The record under `name` when it is a T, else a new T stored as ours.
    template <class T, class... Args>
    T* recordOf(RenderCache* cache, const std::string& name, Args&&... args);

    std::deque<VRC::SharePtr<GFCommandBase>> m_commandQueue;
    std::deque<VRC::SharePtr<GFCommandBase>> m_hookQueue;
    std::map<std::string, VRC::SharePtr<RCResultBase>> m_ownedResults;
    bool m_segMaskGenReady = false;
    std::map<std::string, SegMaskGenerator> m_segMaskGenerators;
    void* m_contourHandle = nullptr;
    std::vector<uint8_t> m_pixelImage;  // RGBA, m_downloadWidth x m_downloadHeight
    VRC::SharePtr<VRC::Texture> m_downloadTexture;
    VRC::Viewport m_downloadViewport;
    int m_downloadWidth = 0;
    int m_downloadHeight = 0;
    bool m_hasDownload = false;
    VRC::SharePtr<VRC::Texture> m_mattingMask;
};

}  // namespace VQE
