#pragma once
// Where a first- or second-generation sticker part is drawn: its quad in
// normalised device coordinates, corners top-left, top-right, bottom-left,
// bottom-right of the part image (texture coordinates (0,0), (1,0), (0,1),
// (1,1)); y = -1 is the first row of the frame.
//
// W and H are the size the detection coordinates are given in, k = H / W, w
// and h the part's size and A, B the first points of xPointA and xPointB:
// the part pixels whose distance on the detection sets the part's scale.
//
// Every computation refuses (false, one level-4 line naming the part) what
// would divide by zero or read outside the detection's points: a zero-length
// scale pair, no anchor points, an anchor index the detection does not have,
// or a zero frame size.  The part is then not drawn for that frame.

#include <array>
#include <vector>

#include "render_core/core/Vec2.h"

namespace VQE {

struct vqe_2dsticker_object_st;
struct vqe_detect_point_st;

using StickerQuad = std::array<VRC::Vec2, 4>;

// A detection rectangle in pixels.
struct StickerRect {
    float left = 0.f, top = 0.f, right = 0.f, bottom = 0.f;
};

class DetectPointAlgorithmUtil {
public:
    // Screen placement: the part pixels a and b sit on two screen anchors.
    // With the special-pair switch on and a, b the indices specialA and
    // specialB (either order), the vertical offset is taken from the bottom.
    static bool calculateGroundSticker(const vqe_detect_point_st& a, const vqe_detect_point_st& b, float w, float h,
                                       float k, StickerQuad& quad, bool specialPair, int specialA = 108,
                                       int specialB = 109);
    // The screen placement of a part from its first two positionX points.
    static bool calculateScreenSticker(const vqe_2dsticker_object_st& part, float W, float H, StickerQuad& quad,
                                       bool specialPair, int specialA = 108, int specialB = 109);

    // Face placement: landmarks in pixels, roll and yaw in degrees.
    void setDetectInfo(const std::vector<VRC::Vec2>& points, float rollDegrees, float yawDegrees);
    void setStickerInfo(const vqe_2dsticker_object_st& part, float W, float H);
    bool calculateFaceSticker(StickerQuad& quad) const;

    // The hand carried in the face result: centred on the mean key point,
    // scaled by the rectangle's diagonal; an all-zero quad without key points.
    static bool calculateLegacyHandSticker(const vqe_2dsticker_object_st& part, const StickerRect& rect,
                                           const std::vector<VRC::Vec2>& keyPoints, float W, float H,
                                           StickerQuad& quad);
    // A hand of the hand result, by its key points (byKeyPoints) or its
    // rectangle, turned about its centre by the frame orientation.
    static bool calculateHandSticker(const vqe_2dsticker_object_st& part, const StickerRect& rect,
                                     const std::vector<VRC::Vec2>& keyPoints, float W, float H, int orientation,
                                     bool byKeyPoints, StickerQuad& quad);
    // (2 - orientation / 2) pi, in single precision.
    static float orientationAngle(int orientation);
    static void rotateQuad(StickerQuad& quad, const VRC::Vec2& centre, float theta, float k);

private:
    std::vector<VRC::Vec2> m_points;
    double m_roll = 0.0;
    double m_yaw = 0.0;
    const vqe_2dsticker_object_st* m_part = nullptr;
    float m_width = 0.f;
    float m_height = 0.f;
};

}  // namespace VQE
