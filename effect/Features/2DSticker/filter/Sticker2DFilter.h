#pragma once
// The chain node of the first-generation 2D sticker: draws every part of the
// sticker configuration, in ascending zPosition, as a textured quad showing
// the current image of the part's sequence.
//
// A part sits on the screen, follows a face (landmarks 0..105), follows a
// hand (the legacy hand in the face record, or the hands of "handdetect"),
// or is shown and hidden by time-line messages from other parts.  Triggered
// parts are armed by face actions or hand gestures and play a number of
// loops per trigger; a part that stops being drawn on a slot sends one
// animation-end event.  Frame thread only; time-line callbacks run inside
// another part's push, on the frame thread too.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/Features/Base/2DBase/StickerUtil/DetectPointAlgorithmUtil.h"
#include "effect/Features/Base/2DBase/StickerUtil/StickerRenderUtil.h"
#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageCenter.h"
#include "effect/effect_framework/protocol/VQEFilter.h"

struct algorithm_result_face_st;
struct algorithm_result_hand_st;
struct AILegacyHandEntry;

namespace VRC {
class RenderState;
class Texture;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class Sticker2DProcessor;
struct vqe_2dsticker_object_st;
struct vqe_filter_2dsticker_st;

// The messages a filter registered, by key.
using TimeLineMessage2DSticker =
    std::unordered_map<std::string, std::vector<std::shared_ptr<vqe_timeline_message_base_st>>>;

class Sticker2DFilter : public VQEFilter {
public:
    static constexpr const char* TYPE_NAME = "2DSticker";
    static constexpr int32_t ORDER_KEY = 10000;
    // Slots of `shown` beside the face indices 0..9.
    static constexpr int SLOT_LEGACY_HAND = 100;
    static constexpr int SLOT_SCREEN = 101;
    static constexpr int SLOT_SCREEN_GESTURE = 102;
    static constexpr int SLOT_HAND = 103;
    static constexpr int PREV_ACTION_SLOTS = 20;
    static constexpr int HAND_SLOT_BASE = 10;
    // Sender triggers of time-line messages.
    static constexpr int TRIGGER_FIRST_FRAME = 1;
    static constexpr int TRIGGER_LAST_FRAME = 2;

    Sticker2DFilter();
    ~Sticker2DFilter() override;

    const char* getClassName() const override { return "Sticker2DFilter"; }
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool) override {}

    // Once: render states and processors of every part.
    bool initialize(VRC::CBundle& bundle, vqe_filter_2dsticker_st* config);

    bool drawForegroundSticker(Sticker2DProcessor& processor);
    bool drawForegroundSticker2(Sticker2DProcessor& processor, const algorithm_result_hand_st& hands);
    bool drawFaceSticker(Sticker2DProcessor& processor, const algorithm_result_face_st& faces, int face, bool first);
    bool drawHandSticker(Sticker2DProcessor& processor, const algorithm_result_face_st& faces);
    bool drawHandSticker2(Sticker2DProcessor& processor, const algorithm_result_hand_st& hands, int hand, bool first,
                          int orientation);
    void drawSticker(const StickerQuad& quad, const std::string& name);
    void setProgramWithBlendMode(int mode, VRC::RenderState& state);

    void registerMessage(vqe_2dsticker_object_st& part);
    void unregisterMessage(vqe_2dsticker_object_st& part);
    void TLMessageSend(int trigger, const vqe_2dsticker_object_st& part);
    void TLMessageCallback(const std::string& key, vqe_timeline_message_data_base_st* data);

    // State, for the owning feature and tests.
    const std::vector<std::shared_ptr<Sticker2DProcessor>>& getProcessors() const { return m_processors; }
    const TimeLineMessage2DSticker& getMessages() const { return m_messages; }
    uint64_t getPrevAction(int slot) const { return slot >= 0 && slot < PREV_ACTION_SLOTS ? m_prevActions[slot] : 0; }
    bool wasShown(int part, int slot) const;
    bool isStickerInitialized() const { return m_stickerInitialized; }

protected:
    // Tells the package's script that a part stopped being drawn on a slot.
    virtual void sendAnimEndEvent(const std::string& name);

    // Image, background and quad of a part about to be shown.  `placement`
    // computes the quad; false from it leaves the part undrawn.
    template <class Placement>
    bool showPart(Sticker2DProcessor& processor, bool first, bool facePart, Placement&& placement);
    bool screenQuad(const vqe_2dsticker_object_st& part, StickerQuad& quad) const;
    void markShown(int part, int slot, bool drawn);

    // The render manager's centre, alive as long as the manager.
    TimeLineMessageCenter* m_messageCenter = nullptr;
    uint64_t m_messageGeneration = 0;
    TimeLineMessage2DSticker m_messages;
    std::vector<std::shared_ptr<Sticker2DProcessor>> m_processors;
    uint64_t m_prevActions[PREV_ACTION_SLOTS] = {};
    std::unordered_map<std::string, VRC::SharePtr<VRC::RenderState>> m_renderStates;
    StickerQuadMeshes m_meshes;
    bool m_stickerInitialized = false;
    int32_t m_maxFrameCount = 0;
    bool m_notifierChosen = false;
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    std::map<std::pair<int, int>, bool> m_shown;
};

}  // namespace VQE
