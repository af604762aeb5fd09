#pragma once
// Configuration of the 2D face feature ("Face2D"): an animated background
// (a sticker configuration with holes) and one face track per pick slot.
//
// A track lists, per background frame, the quad a picked face is drawn in:
// every 8 numbers x0 y0 .. x3 y3 are four corners in device coordinates,
// each becoming the vertex (x, -y, 0).  Frame n of the background uses group
// n modulo the number of groups.

#include <cstdint>
#include <vector>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/base/BaseParser.h"
#include "render_core/core/Vec3.h"

namespace VQE {

struct FaceTrack {
    int32_t pickType = 1;  // stored; the face pick decides which face fills a slot
    std::vector<std::vector<VRC::Vec3>> frames;
};

struct vqe_filter_face_pick_config_st : vqe_base_filter_st {
    vqe_2dsticker_st bgSticker;
    std::vector<FaceTrack> faceTracks;

    vqe_filter_face_pick_config_st() { filterType = "Face2D"; }
    void clear() {
        tag.clear();
        requirement = VqeRequirement();
        faceTracks.clear();
    }
};

class Face2DParser : public BaseParser {
public:
    static constexpr const char* TYPE_NAME = "Face2D";
    static constexpr int DEFAULT_MEMORY_CACHE_MB = 150;
    // The pick results stop at "face_pick_9".
    static constexpr size_t MAX_FACE_TRACKS = 10;

    static void registerParser();

    vqe_protocol_param_st* createProtocol() override { return new vqe_filter_face_pick_config_st(); }
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
    // Appends the tracks of "faceTrack" in order, stopping at the first that
    // fails (tracks before it stay); false when any track failed.
    bool parseFaceTrack(const cJSON* content, vqe_filter_face_pick_config_st& config);
};

}  // namespace VQE
