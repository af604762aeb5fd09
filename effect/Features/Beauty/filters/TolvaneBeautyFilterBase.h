#pragma once
// What the two Tolvane-profile beauty filters share: the look-up images, the
// intensities, the small grid and the final program.
//
// Both smooth skin guided by the local variance on a small grid (324 x 576
// at the first frame, whatever its size; later sizes follow the first
// frame's size), sharpen by a green high pass at frame size, and brighten
// through a grey curve ("lookUpGray"), two 4 x 4-tile colour tables
// ("lookUpOrigin", "lookUpSkin") and an 8 x 8-tile one ("lookUpCustom").
// A table that is not configured or cannot be loaded is replaced by a
// neutral one of its kind, so that step passes colours through; fewer than
// four configured names are logged once.  The subclasses make the passes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilterV2.h"
#include "effect/Features/Beauty/VQEBeautyFilterInterface.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class RenderCommand;
class Texture;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class TolvaneBeautyFilterBase : public VQEImageProcessFilterV2, public VQEBeautyFilterInterface {
public:
    static constexpr unsigned kSmallWidth = 324;
    static constexpr unsigned kSmallHeight = 576;
    // The four table names, in the order they are bound.
    static const char* const kTableNames[4];

    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    // Rebuilds the passes for the current viewport (the frame was old size before).
    void refreshRenderParam(uint32_t oldWidth, uint32_t oldHeight);

    void setSmoothIntensity(float value) override;
    void setSharpIntensity(float value) override;
    void setBrightenIntensity(float value) override;
    void setLutPath(const std::string& path) override { m_lutPath = path; }
    void setLutExtPath(const std::map<std::string, std::string>& paths) override { m_lutPaths = paths; }

    float getSmooth() const { return m_smooth; }
    float getSharp() const { return m_sharp; }
    float getBrighten() const { return m_brighten; }
    const std::string& getLutPath() const { return m_lutPath; }
    const std::map<std::string, std::string>& getLutPaths() const { return m_lutPaths; }
    const VRC::Viewport& getSmallViewport() const { return m_smallViewport; }
    // Whether the named table was loaded from its image (not the neutral stand-in).
    bool hasTable(const std::string& name) const;

    ~TolvaneBeautyFilterBase() override;

protected:
    explicit TolvaneBeautyFilterBase(const char* className);

    // Makes the passes into m_passes (the last one is the final pass at frame
    // size) and their work textures; false when something could not be made.
    virtual bool createPasses() = 0;
    // Binds the frame input to the passes that read it.
    virtual void bindInput(VRC::Texture* input) = 0;
    // Binds the tables, the main look-up image and the frame steps to the final pass.
    void bindFinalPass(VRC::RenderCommand* pass);
    void releasePasses();

    VRC::SharePtr<VRC::VertexIndexSource> m_quad;
    std::vector<VRC::SharePtr<VRC::RenderCommand>> m_passes;
    std::vector<VRC::SharePtr<VRC::Texture>> m_small;
    VRC::SharePtr<VRC::Texture> m_outputTexture;
    VRC::Viewport m_smallViewport{0, 0, kSmallWidth, kSmallHeight};

private:
    void loadTables();
    void makePasses();

    VRC::SharePtr<VRC::Texture> m_mainLookup;
    std::map<std::string, VRC::SharePtr<VRC::Texture>> m_tables;
    std::map<std::string, bool> m_loaded;
    float m_smooth = 0.6f;
    float m_sharp = 0.7f;
    float m_brighten = 0.f;
    std::string m_lutPath;
    std::map<std::string, std::string> m_lutPaths;
    uint32_t m_firstWidth = 0;
    uint32_t m_firstHeight = 0;
    uint32_t m_passWidth = 0;
    uint32_t m_passHeight = 0;
    VRC::Texture* m_boundInput = nullptr;
};

}  // namespace VQE
