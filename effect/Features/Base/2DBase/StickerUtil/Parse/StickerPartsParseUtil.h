#pragma once
// Reads the parts of a sticker configuration and sets their preload budget.

#include <string>
#include <vector>

struct cJSON;

namespace VQE {

struct vqe_2dsticker_object_st;
struct vqe_2dsticker_st;
struct vqe_detect_point_st;

class StickerPartsParseUtil {
public:
    // Parses one member of "parts" (named by its key) into a fresh part and
    // appends it; false, with nothing appended, when the part fails.
    static bool parsePartsSticker(const cJSON* member, const std::string& resourceDir, vqe_2dsticker_st& sticker);
    // The keys of one part, in order; the first failing key fails the part.
    static bool parseStickerObject(const cJSON* node, vqe_2dsticker_object_st& object);
    // "positionX" and "positionY" are both required; both empty fails.
    static bool parsePosition(const cJSON* node, vqe_2dsticker_object_st& object);
    static bool parseRotateCenter(const cJSON* node, vqe_2dsticker_object_st& object);
    // "scaleX" and "scaleY", each with the arrays "pointA" and "pointB".
    static bool parseScale(const cJSON* node, vqe_2dsticker_object_st& object);
    // Appends every element of the array; false when `node` is not an array.
    static bool parsePointArray(const cJSON* node, std::vector<vqe_detect_point_st>& points);

    // Keeps the smallest parts whole in memory: parts are taken by ascending
    // image area and charged their decoded size (width x height x frames x 4
    // bytes, in 64 bits) against min(process limit, memoryCacheMB) MiB; a part
    // that fits keeps every frame preloaded, later ones stream with 3.
    static void calculatePreloadFrameCount(vqe_2dsticker_st& sticker, int memoryCacheMB);
};

}  // namespace VQE
