#pragma once
// The render node of the third-generation 2D sticker ("2DStickerV3").
//
// At build time it creates one image-sequence processor per clip in the
// image manager (group: the node's tag, ":" and the entity name; name: the
// clip name).  At the first draw it creates the anchor tracker and one render
// state per clip.  Every frame it places every instance of every clip on its
// tracked points (calculateVertices), draws the clips in z order over the
// output, pauses the sequences of clips whose targets are missing, tells
// scripts once when a clip loses its targets, and reports drawn quads to the
// app on request.  Scripts steer the clips through the clip operations.
//
// Inside the node a clip is keyed by "entity:clip" and an instance by
// "entity:clip:value".  Quads are kept in output coordinates normalised to
// 0..1.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/Features/2DStickerV3/filter/Sticker2DV3TrackingPoints.h"
#include "effect/Features/2DStickerV3/parser/Sticker2DV3Records.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"
#include "render_core/util/message/MessageCenter.h"

namespace VRC {
class RenderState;
class Texture;
}  // namespace VRC

namespace VQE {

class Image2DManager;

class Sticker2DV3Filter : public VQEFilter, public VRC::Receiver {
public:
    static constexpr const char* TYPE_NAME = "2DStickerV3";
    static constexpr int32_t ORDER_KEY = 10000;
    // Messages to the app: a drawn clip follows a cat or dog face (20), and the
    // drawn quads of clips that report them (28).
    static constexpr int MSG_PET_FOLLOW = 20;
    static constexpr int MSG_LOCATIONS = 28;
    static constexpr int MSG_IGNORED = 22;
    // Pause reason bits of the image manager.
    static constexpr uint32_t REASON_SCRIPT = 1;
    static constexpr uint32_t REASON_TARGETS = 2;
    static constexpr int ANIMATION_INTERRUPT = 3;
    // Pivots below this make the perspective system singular.
    static constexpr float PERSPECTIVE_TOLERANCE = 1.1920929e-6f;

    struct Vertices {
        std::vector<VRC::Vec2> points;  // output coordinates, 0..1
        bool isSet = false;             // set by a script: overrides tracking
    };

    Sticker2DV3Filter();
    ~Sticker2DV3Filter() override;

    const char* getClassName() const override { return "Sticker2DV3Filter"; }

    // Overrides.
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool) override {}
    VRC::Texture* getOutputTexture() override;
    void buildParam() override;
    bool Update(unsigned int, long, long, const char*) override { return false; }
    Image2DManager* getImage2DManager() const override { return m_imageManager; }
    void tick(double seconds) override;

    // The image manager of the effect.  Without one the node makes its own at
    // build time (and advances it in tick).
    void setImage2DManager(Image2DManager* manager) { m_imageManager = manager; }

    // ---- placement ----------------------------------------------------------
    // The quad of instance `instance` of relation index value `value`, in
    // device coordinates (-1..1): four corners in texture-coordinate order,
    // then the anchors of two- and one-point placements.  `clip` is this
    // frame's copy; pinning rewrites it.  False: not placed this frame.
    bool calculateVertices(const std::string& entity, vqe_2dsticker_v3_clip_st& clip, int32_t value,
                           int32_t deviceOrient, int32_t frameDeviceOrient, std::vector<VRC::Vec2>& out,
                           int32_t instance);
    // The homography (row by row, m22 = 1) that maps src onto dst; false when singular.
    static bool getPerspectiveTransformLU(const VRC::Vec2 src[4], const VRC::Vec2 dst[4], float out[9]);
    // Gaussian elimination with partial pivoting on the m×m matrix A (row
    // stride astep) for n right-hand sides in b (row stride bstep); 0 when a
    // pivot is below eps, else the sign of the row permutation.
    static int LUImpl(float* A, size_t astep, int m, float* b, size_t bstep, int n, float eps);
    static std::vector<VRC::Vec2> setScale(const std::vector<VRC::Vec2>& points, const VRC::Vec2& s);
    static std::vector<VRC::Vec2> setTranslation(const std::vector<VRC::Vec2>& points, const VRC::Vec2& t);
    static std::vector<VRC::Vec2> setRoatation(const std::vector<VRC::Vec2>& points, const VRC::Vec2& centre,
                                               float angle);

    // ---- clip control -------------------------------------------------------
    void animationPlay(const char* entity, const char* clip, int ignored, float loops);
    void animationPlayFromTo(const char* entity, const char* clip, int from, int to, float loops, bool reverse);
    void animationResume(const char* entity, const char* clip, bool resume);
    void animationReset(const char* entity, const char* clip);
    void animationAppear(const char* entity, const char* clip, bool appear);
    void setAnimationHideWhenPlayEnd(const char* entity, const char* clip, bool hide);
    bool setStartPlayTimestamp(const char* entity, const char* clip, double seconds);
    void animationGoToFrame(const char* entity, const char* clip, int frame);
    bool setClipFps(const char* entity, const char* clip, float fps);
    bool setClipRenderCache(const std::string& entity, const std::string& clip, const std::string& key);
    void updateAnimationImagePaths(const char* entity, const char* clip, int count,
                                   const std::vector<std::string>& paths);
    bool setClipAlpha(const char* entity, const char* clip, float alpha);
    void setVertices(const char* entity, const char* clip, int corner, float x, float y);
    void unsetVertices(const char* entity, const char* clip);
    std::vector<VRC::Vec2> getVertices(const char* entity, const char* clip);
    void animationAppearByIndex(const char* entity, const char* clip, int index, bool appear);
    std::vector<VRC::Vec2> getVerticesByIndex(const char* entity, const char* clip, int index);

    // Creates the tracker and sets the id counts; with a render engine also the
    // render states, and only then the node counts as initialised.  The first
    // draw calls it.
    bool initialize(VRC::CBundle& bundle);

    // State, for the feature and tests.
    Sticker2DV3TrackingPoints* getTracker() const { return m_tracker.get(); }
    bool isInitialized() const { return m_initialized; }
    // The text of the last location message ("" when none was sent).
    const std::string& getLastLocationText() const { return m_lastLocationText; }
    std::string groupName(const std::string& entity);
    static std::string clipKey(const std::string& entity, const std::string& clip) { return entity + ":" + clip; }
    // The location object of a drawn quad (device coordinates) on a w×h output.
    static std::string ComputeStickerLocationInfoStr(const std::vector<VRC::Vec2>& quad, float w, float h);

protected:
    // Tells scripts about a clip; the node itself sends only code 3 (targets lost).
    virtual void sendAnimaionEvent(const std::string& entity, const std::string& clip, int code);

private:
    vqe_filter_2dsticker_v3_st* sticker() const;
    void setProgramWithBlendMode(int32_t blendMode, VRC::RenderState* state, int32_t stretchType);
    void drawSticker(const std::vector<VRC::Vec2>& quad, const std::string& key, const vqe_2dsticker_v3_clip_st& clip,
                     VRC::Texture* frame);
    void copyTexture(VRC::Texture* source, VRC::Texture* destination);
    // Screen-edge pinning of the clip copy; the mode in force (-1 none).
    int32_t pinToScreen(const std::string& key, vqe_2dsticker_v3_clip_st& clip, float w, float h);
    void outputSize(float& w, float& h);
    void removeProcessors();

    std::unordered_map<std::string, VRC::SharePtr<VRC::RenderState>> m_renderStates;
    std::unordered_map<std::string, bool> m_lostState;
    std::unique_ptr<Sticker2DV3TrackingPoints> m_tracker;
    std::unordered_map<std::string, Vertices> m_vertices;
    std::vector<VRC::Vec2> m_texCoords;
    std::vector<unsigned short> m_indices;
    std::unordered_map<std::string, std::unordered_map<int32_t, bool>> m_appearByIndex;
    std::unordered_map<std::string, std::vector<VRC::Vec2>> m_verticesByIndex;
    Image2DManager* m_imageManager = nullptr;
    std::unique_ptr<Image2DManager> m_ownImageManager;
    VRC::SharePtr<VRC::RenderState> m_copyState;
    std::string m_lastLocationText;
};

}  // namespace VQE
