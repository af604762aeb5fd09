#pragma once
// The filter of a general-effect CPU-algorithm pass ("GrabCPUAlgorithm").  It
// draws nothing into the chain: its input goes on unchanged to its targets.
// For each CPU-algorithm command it reads a render-cache texture back into a
// CPU RGBA image (rotated when asked), letterboxes it into the filter's
// viewport (optionally publishing that padded image as a texture), runs the
// requested detection on the CPU image through the image-algorithm capability
// (results land in the frame bundle) and hands the command to grabAlgorithm,
// which derived filters override.
//
// Commands with a numeric "priority" of 0 or less run at the script update,
// the others at the frame step.  Every render-cache name this filter stores is
// removed when it dies.  The filter owns a private algorithm system (with a
// worker of its own).  Frame thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GFCommand.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class Mat4;
class RenderCommand;
class RenderObject;
class Texture;
}  // namespace VRC

namespace VQE {

class AlgorithmSystem;
class RenderCache;

// A CPU image of four bytes a pixel, rows top to bottom as read back.
struct GrabCpuImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    bool empty() const { return pixels.empty(); }
};

class GrabCPUAlgorithm : public VQEFilter {
public:
    static constexpr const char* FILTER_TYPE = "GrabCPUAlgorithm";

    // (width, height, RGBA bytes, orientation, extension parameter, frame bundle).
    using ImageAlgorithmRunner = std::function<int(int32_t, int32_t, const uint8_t*, int32_t,
                                                   const VqeAlgorithmArrayExtParam&, VRC::CBundle&)>;

    GrabCPUAlgorithm();
    ~GrabCPUAlgorithm() override;

    const char* getClassName() const override { return "GrabCPUAlgorithm"; }

    // Takes a reference either way.
    void pushCommand(GFCommandBase* command);
    size_t pendingCommandCount() const { return m_commandQueue.size(); }
    size_t pendingPriorityCount() const { return m_priorityQueue.size(); }

    void scriptUpdate(VRC::CBundle* bundle, double t) override;
    bool draw(VRC::CBundle&) override { return false; }
    void active(bool) override {}
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void notifyAllTarget(VRC::CBundle& bundle) override;

    virtual void initialize();
    // Called after the algorithms ran; nothing here.
    virtual void grabAlgorithm(VRC::CBundle& bundle, RenderCache* cache, GFCommandCPUAlgorithm* command);
    // The texture (rotated by orientation quarter turns when orientation >= 1)
    // into the CPU image, and letterboxed into the filter's viewport into the
    // padded image.
    virtual void downloadInputTexData(VRC::Texture* texture, int width, int height, int orientation);
    // An image file inside the package folder into the CPU image.
    virtual void downloadInputTexData(const std::string& path);

    void processAlgorithmCommand(VRC::CBundle& bundle, RenderCache* cache, GFCommandCPUAlgorithm* command);
    VRC::SharePtr<VRC::RenderCommand> createRenderCmd(const VRC::Viewport& viewport, const std::string& name,
                                                      VRC::Texture* target, VRC::RenderObject* quad,
                                                      const std::string& vertexShader,
                                                      const std::string& fragmentShader);
    void addSampler(VRC::RenderCommand* command, const std::string& uniform, VRC::Texture* texture);
    VRC::Texture* createEmptyTexture(int width, int height, const std::string& name);

    // The letterbox of a w x h image in the viewport (x0, y0, W, H): integer
    // arithmetic, 0 for a zero divisor, the halving of the unsigned difference
    // (so an odd difference leaves the image one pixel off centre).
    static VRC::Viewport letterboxViewport(int w, int h, const VRC::Viewport& viewport);

    // Replaces the image-algorithm capability (tests record what it gets).
    void setImageAlgorithmRunner(ImageAlgorithmRunner runner) { m_runner = std::move(runner); }

    const GrabCpuImage& cpuImage() const { return m_cpuImage; }
    const GrabCpuImage& paddedImage() const { return m_paddedImage; }
    int getOrientation() const { return m_orientation; }
    int downloadCount() const { return m_downloadCount; }
    const std::set<std::string>& publishedNames() const { return m_publishedNames; }
    AlgorithmSystem* algorithmSystem() const { return m_algorithmSystem.get(); }

protected:
    RenderCache* renderCache() const;
    // Runs a quad pass drawing `source` with the matrix into `target` at once.
    bool renderPass(const std::string& name, VRC::Texture* source, VRC::Texture* target,
                    const VRC::Viewport& viewport, const VRC::Mat4& mvp);
    // Reads the viewport of `texture` back as RGBA into `image` (resized).
    void readBack(VRC::Texture* texture, const VRC::Viewport& viewport, GrabCpuImage& image);
    // A new RGBA8 texture holding the image's bytes.
    VRC::SharePtr<VRC::Texture> uploadImage(const GrabCpuImage& image, const std::string& name);

    std::deque<VRC::SharePtr<GFCommandBase>> m_commandQueue;
    std::deque<VRC::SharePtr<GFCommandBase>> m_priorityQueue;
    std::set<std::string> m_publishedNames;
    VRC::SharePtr<VRC::Texture> m_downloadTexture;
    GrabCpuImage m_cpuImage;
    VRC::SharePtr<VRC::Texture> m_paddingTexture;
    GrabCpuImage m_paddedImage;
    int m_orientation = 0;
    std::unique_ptr<AlgorithmSystem> m_algorithmSystem;
    bool m_filterInitialized = false;
    int m_downloadCount = 0;
    ImageAlgorithmRunner m_runner;
    VRC::SharePtr<VRC::RenderObject> m_quad;
};

}  // namespace VQE
