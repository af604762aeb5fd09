#pragma once
// The chain node of the second-generation 2D sticker: the parts of a sticker
// configuration anchored to cat faces ("catfacedetect") or to the screen.
//
// Screen parts without trigger play on; cat-face parts (and triggered
// screen parts) follow each listed cat face by the cat's action bits.  Every
// frame in which a part was drawn posts render-core message 20 once.
// Hidden parts are never restarted in this generation.  Frame thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/Features/Base/2DBase/StickerUtil/DetectPointAlgorithmUtil.h"
#include "effect/Features/Base/2DBase/StickerUtil/StickerRenderUtil.h"
#include "effect/effect_framework/protocol/VQEFilter.h"

struct algorithm_result_cat_face_st;
struct vqe_cat_face_st;

namespace VRC {
class RenderState;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class Sticker2DProcessor;
struct vqe_2dsticker_object_st;
struct vqe_filter_2dsticker_st;

class Sticker2DV2Filter : public VQEFilter {
public:
    static constexpr const char* TYPE_NAME = "2DStickerV2";
    static constexpr int32_t ORDER_KEY = 10000;
    // Render-core message of a frame in which a part was drawn.
    static constexpr int MSG_PART_DRAWN = 20;
    static constexpr int PREV_ACTION_SLOTS = 20;

    Sticker2DV2Filter();
    ~Sticker2DV2Filter() override;

    const char* getClassName() const override { return "Sticker2DV2Filter"; }
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool) override {}

    bool initialize(vqe_filter_2dsticker_st* config);

    bool drawForegroundSticker(Sticker2DProcessor& processor);
    bool drawFaceSticker(Sticker2DProcessor& processor, const algorithm_result_cat_face_st& catFaces, int index,
                         bool first);
    // Screen placement; fewer than two anchors cover the whole screen.
    bool drawForegroundPic(const vqe_2dsticker_object_st& part, StickerQuad& quad, float k) const;
    bool drawFaceCheckPic(const vqe_cat_face_st& catFace, const vqe_2dsticker_object_st& part, StickerQuad& quad,
                          float W, float H, float k) const;
    void setProgramWithBlendMode(int mode, VRC::RenderState& state);

    // State, for tests.
    const std::vector<std::unique_ptr<Sticker2DProcessor>>& getProcessors() const { return m_processors; }
    VRC::RenderState* getRenderState(const std::string& name) const;
    bool wasShown(int part, int slot) const;

protected:
    virtual void sendAnimEndEvent(const std::string& name);
    void pushQuad(const vqe_2dsticker_object_st& part, VRC::Texture* texture, const StickerQuad& quad);

    std::vector<std::unique_ptr<Sticker2DProcessor>> m_processors;
    uint64_t m_prevActions[PREV_ACTION_SLOTS] = {};
    std::unordered_map<std::string, VRC::SharePtr<VRC::RenderState>> m_renderStates;
    StickerQuadMeshes m_meshes;
    bool m_stickerInitialized = false;
    int32_t m_maxFrameCount = 0;
    std::map<std::pair<int, int>, bool> m_shown;
};

}  // namespace VQE
