#pragma once
// The layout of a duet, where the engine is given several input textures
// (the camera and one or more partner videos) that effects place side by
// side: the duet output size, the duet mode and touch transform of the C
// interface's touch handling, the rectangles where stickers are forbidden,
// and the per-texture fitting configuration of the active packages.  Before
// the algorithm pass every secondary input is fitted to the size of its
// reference texture with the configured fill mode.
//
// Design rules:
// - The touch transform and forbidden rectangles come from the app's thread
//   and are read by touch handling: under m_mutex.  The package
//   configuration is rebuilt by effect switches and read by the frame:
//   under m_configMutex.  Sizes and mode are atomics.
// - GL work (fitDraw, duetAlgoTexAdjust) runs on the frame thread with the
//   instance's context current; the "fitSrc_<i>" and "fitDst_<i>" textures
//   stay in the render engine's texture manager and are reused across frames.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "effect/base/DuetCapInterface.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

struct vqe_effect_st;

namespace VRC {
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

// One entry of a package's "algo_tex_preprocess_config" list.
struct algo_tex_preprocess_config_st {
    int32_t priority = 0;
    int32_t fillMode = 0;
    int32_t order = 0;
    int32_t texIndex = 0;
    int32_t refTexIndex = 0;
    bool enable = false;
};

// The merged duet settings of the active packages.
struct vqe_duet_config_st {
    std::vector<algo_tex_preprocess_config_st> list;  // indexed by texture index
    int32_t priority = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool enable = false;
};

enum vqe_effect_duet_fillmode_t : int32_t {
    VQE_DUET_FILL_NONE = -1,
    VQE_DUET_FILL_AUTO_WIDTH = 0,
    VQE_DUET_FILL_AUTO_HEIGHT = 1,
    VQE_DUET_FILL_WIDTH = 2,
    VQE_DUET_FILL_HEIGHT = 3,
    VQE_DUET_FILL_FIT = 4,
    VQE_DUET_FILL_FILL = 5,
};

class DuetCap : public DuetCapInterface {
public:
    // Texture indices a package may configure (the list grows to the index).
    static constexpr int32_t kMaxTextureIndex = 63;

    DuetCap() = default;
    DuetCap(const DuetCap&) = delete;
    DuetCap& operator=(const DuetCap&) = delete;

    // ---- Configuration of the active packages
    // Priority 0 and scale (1, 1); the list and enable flag stay.
    void init();
    void resetDuetConfig();
    void updateDuetConfig(const vqe_effect_st& package);
    vqe_duet_config_st getDuetConfig();

    // ---- Sizes (0 = not set: the effect manager's input size of the current context)
    void setDuetWidth(int32_t width) override { m_duetWidth.store(width); }
    void setDuetHeight(int32_t height) override { m_duetHeight.store(height); }
    int32_t getDuetWidth();
    int32_t getDuetHeight();
    // The destination resolution the app is told: the input size scaled by
    // the packages' "dst_tex_resolution" when a render manager exists.
    int32_t getDuetWidthExternal();
    int32_t getDuetHeightExternal();

    // ---- Mode, touch transform, forbidden rectangles (any thread)
    void setDuetMode(int32_t mode) { m_duetMode.store(mode); }
    int32_t getDuetMode() const { return m_duetMode.load(); }
    void setDuetTouchTransform(const VRC::Mat3& transform);
    VRC::Mat3 getDuetTouchTransform();
    void setDuetStickerForbid(const std::vector<VRC::Vec4>& rectangles);
    std::vector<VRC::Vec4> getDuetStickerForbid();

    // ---- Fitting
    // The fill mode's scale factor from source to destination size; 0 for a
    // mode without one (negative or unknown) or an empty size.
    static float fillScale(const VRC::Vec2& source, const VRC::Vec2& destination, int32_t mode);
    // The fit rectangle (-x, -y, x, y) in clip space; the full rectangle for
    // a mode without a factor or an empty size.
    static VRC::Vec4 fitRect(const VRC::Vec2& source, const VRC::Vec2& destination, int32_t mode);
    // The rectangle as four vertices (-x,-y), (x,-y), (-x,y), (x,y) at depth
    // 0; a negative mode answers the render core's full-screen vertex list.
    static std::vector<VRC::Vec3> getFitVertexCoord(const VRC::Vec2& source, const VRC::Vec2& destination,
                                                    int32_t mode);
    // One pass of `src` fitted into `dst` (cleared to black) on the engine.
    // 0, or -1 when the engine, a texture or the texture manager is missing
    // or a size is empty.
    static int32_t fitDraw(VRC::RenderEngine* engine, VRC::Texture* src, VRC::Texture* dst, int32_t mode);
    // Every source after the first fitted to its reference texture's size.
    std::vector<vqe_src_texture_st> duetAlgoTexAdjust(const vqe_src_texture_st* textures, int32_t count);
    void duetAlgoTexAdjust(std::vector<vqe_src_texture_st>& sources) override;

private:
    std::atomic<int32_t> m_duetWidth{0};
    std::atomic<int32_t> m_duetHeight{0};
    std::atomic<int32_t> m_duetMode{0};
    std::mutex m_mutex;
    std::vector<VRC::Vec4> m_stickerForbid;
    VRC::Mat3 m_touchTransform = VRC::Mat3::IDENTITY;
    std::mutex m_configMutex;
    vqe_duet_config_st m_config;
};

}  // namespace VQE
