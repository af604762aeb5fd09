#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"

#include <cstdio>

#include "foundation/Files/PackagePath.h"

namespace VQE {

std::string vqe_detect_point_st::toString() const {
    char text[32];
    std::snprintf(text, sizeof(text), "[%d,(%f,%f)]", index, x, y);
    return text;
}

void vqe_2dsticker_object_st::clear() {
    std::string keptDir = std::move(resourceDir);
    *this = vqe_2dsticker_object_st();
    resourceDir = std::move(keptDir);
}

bool vqe_2dsticker_object_st::isValid() const {
    if (frameCount <= 0 || width <= 0 || height <= 0 || name.empty()) return false;
    // The name becomes part of every frame path: it must neither climb out of
    // the package nor be absolute.
    return VQEBasic::PackagePath::isContained(framePath(0));
}

std::string vqe_2dsticker_object_st::framePath(int32_t i) const {
    char number[16];
    std::snprintf(number, sizeof(number), "%03d", i);
    return name + "/" + name + "_" + number + ".png";
}

bool vqe_2dsticker_object_st::compareMem(const vqe_2dsticker_object_st& a, const vqe_2dsticker_object_st& b) {
    return static_cast<int64_t>(a.width) * a.height < static_cast<int64_t>(b.width) * b.height;
}

namespace {

void appendPoints(std::string& out, const char* label, const std::vector<vqe_detect_point_st>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        out += label;
        out += std::to_string(i);
        out += "]: ";
        out += points[i].toString();
        out += "\n";
    }
}

}  // namespace

std::string vqe_2dsticker_object_st::toString() const {
    std::string out = name + ":\n";
    char text[256];
    std::snprintf(text, sizeof(text),
                  "blendMode: %d\nalphaFactor: %f\nframeCount: %d\nwidth,height: (%d,%d)\nzPosition: %d\n"
                  "positionType: %d\npositionRelationType: %d\n",
                  blendMode, alphaFactor, frameCount, width, height, zPosition, positionType, positionRelationType);
    out += text;
    out += detectAction.toString();
    appendPoints(out, "XPointA[", xPointA);
    appendPoints(out, "XPointB[", xPointB);
    appendPoints(out, "YPointA[", yPointA);
    appendPoints(out, "YPointB[", yPointB);
    appendPoints(out, "positionX[", positionX);
    appendPoints(out, "positionY[", positionY);
    appendPoints(out, "rotateCenter[", rotateCenter);
    return out;
}

std::string vqe_2dsticker_st::toString() const {
    std::string out = "version: " + version + "\n";
    for (size_t i = 0; i < stickerObjects.size(); ++i) {
        out += "stickerObject[" + std::to_string(i) + "]:\n";
        out += stickerObjects[i].toString();
        out += "\n";
    }
    return out;
}

void vqe_filter_2dsticker_st::clear() {
    tag.clear();
    requirement = VqeRequirement();
    sticker.clear();
}

}  // namespace VQE
