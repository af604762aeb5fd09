#pragma once
// The chain node of the 2D face feature: pastes the faces picked from the
// frame ("face_pick_0" .. "face_pick_9") into an animated background with
// holes.  Each face is drawn as a quad that follows its slot's track, frame
// by frame of the background, and the background is drawn over the faces.
//
// A frame in which any of the slots lacks its pick result draws nothing.
// The background plays at the pace of its frame sequence (an image per two
// draw calls) and the faces follow its frame index.  Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/effect_framework/protocol/VQEFilter.h"

namespace VQE {

class QuadTextureDrawer;
class Sticker2DProcessor;
struct FacePickResult;
struct vqe_filter_face_pick_config_st;

class Face2DFilter : public VQEFilter {
public:
    static constexpr const char* TYPE_NAME = "Face2D";
    static constexpr int32_t DEFAULT_FACE_PICK_NUM = 2;

    Face2DFilter();
    ~Face2DFilter() override;

    const char* getClassName() const override { return "Face2DFilter"; }
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool) override {}
    bool getAssetRequest(const std::string&, AssetRequest&) override { return true; }

    // Runs at the start of every draw until it succeeds.
    bool initialize();
    void drawFace(const FacePickResult& result, int32_t frameIndex);
    // The faces to pick: the number of tracks once initialised, 2 before.
    int32_t getFacePickNum() const { return m_facePickNum; }
    Sticker2DProcessor* getProcessor() const { return m_processor.get(); }

private:
    void pushDrawer(QuadTextureDrawer& drawer);

    int32_t m_facePickNum = DEFAULT_FACE_PICK_NUM;
    vqe_filter_face_pick_config_st* m_config = nullptr;
    std::vector<std::unique_ptr<QuadTextureDrawer>> m_faceDrawers;
    std::unique_ptr<QuadTextureDrawer> m_bgDrawer;
    std::unique_ptr<Sticker2DProcessor> m_processor;
    bool m_faceInitialized = false;
};

}  // namespace VQE
