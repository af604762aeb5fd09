#pragma once
// The records that carry a first- or second-generation sticker configuration
// from its parser to the drawing filters: points, parts and the sticker.
//
// A part ("sticker object") is a numbered image sequence
// <resourceDir><name>/<name>_NNN.png with its size, anchors, scale pair,
// trigger and the play state the filters keep while drawing it.  Records are
// copied by value; the time-line message protocol is shared between copies.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageParser.h"
#include "effect/base/ParseDetectActionUtil.h"
#include "effect/base/ProtocolParams.h"

namespace VQE {

// An anchor or reference point: a landmark index (or a screen anchor) and the
// point's position in the part image, in image pixels.
struct vqe_detect_point_st {
    int32_t index = 0;
    float x = 0.f;
    float y = 0.f;

    void clear() { *this = vqe_detect_point_st(); }
    // "[index,(x,y)]".
    std::string toString() const;
};

struct vqe_2dsticker_object_st {
    int32_t frameCount = 0;
    int32_t preloadFrameCount = 5;
    int32_t blendMode = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t zPosition = 0;
    int32_t positionType = 0;
    int32_t positionRelationType = 0;  // 0: screen part; otherwise follows a detection
    float alphaFactor = 1.f;
    int32_t hdrTransType = 0;
    std::string resourceDir;
    std::string name;
    vqe_detect_action_st detectAction;
    // Play state kept while drawing.
    int32_t lastFrameIndex = 0;
    int32_t loopCount = 0;
    int32_t showCount = 0;
    int32_t delayCount = 0;
    std::vector<vqe_detect_point_st> xPointA;
    std::vector<vqe_detect_point_st> xPointB;
    std::vector<vqe_detect_point_st> yPointA;
    std::vector<vqe_detect_point_st> yPointB;
    std::vector<vqe_detect_point_st> positionX;
    std::vector<vqe_detect_point_st> positionY;
    std::vector<vqe_detect_point_st> rotateCenter;
    std::shared_ptr<vqe_timeline_message_protocol_st> messageProtocol;
    bool messagesRegistered = true;
    bool messageDriven = false;
    int32_t messageAction = 0;
    int32_t appliedMessageAction = 0;

    vqe_2dsticker_object_st() : messageProtocol(std::make_shared<vqe_timeline_message_protocol_st>()) {}

    // Back to the defaults; resourceDir keeps its value.
    void clear();
    // Frames, size and name present, and every frame path stays inside the
    // resource folder (the name is a folder and a file name prefix).
    bool isValid() const;
    std::string toString() const;
    // The relative path of frame i: "<name>/<name>_<i, three digits>.png".
    std::string framePath(int32_t i) const;

    bool operator<(const vqe_2dsticker_object_st& other) const { return zPosition < other.zPosition; }
    // Orders by image area (width x height).
    static bool compareMem(const vqe_2dsticker_object_st& a, const vqe_2dsticker_object_st& b);
};

struct vqe_2dsticker_st {
    std::string resourceDir;
    std::vector<vqe_2dsticker_object_st> stickerObjects;  // ascending zPosition once parsed
    std::string version;

    void clear() {
        resourceDir.clear();
        stickerObjects.clear();
        version.clear();
    }
    std::string toString() const;
};

// The parsed configuration of a "2DSticker" or "2DStickerV2" feature.
struct vqe_filter_2dsticker_st : vqe_base_filter_st {
    vqe_2dsticker_st sticker;

    vqe_filter_2dsticker_st() { filterType = "2DSticker"; }
    void clear();
};

}  // namespace VQE
