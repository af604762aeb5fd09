#include "effect/Features/Base/2DBase/StickerUtil/DetectPointAlgorithmUtil.h"

#include <cmath>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.1415927f;

bool refuse(const vqe_2dsticker_object_st& part, const char* why) {
    VQE_LOGI("Sticker2D: part %s not placed: %s", part.name.c_str(), why);
    return false;
}

// The scale pair's length in part pixels; false when it is missing or zero.
bool scalePairLength(const vqe_2dsticker_object_st& part, double& length) {
    if (part.xPointA.empty() || part.xPointB.empty()) return refuse(part, "no scale pair");
    const double dx = static_cast<double>(part.xPointA[0].x) - part.xPointB[0].x;
    const double dy = static_cast<double>(part.xPointA[0].y) - part.xPointB[0].y;
    length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) return refuse(part, "zero-length scale pair");
    return true;
}

bool validSize(const vqe_2dsticker_object_st& part, float W, float H) {
    if (!(W > 0.f) || !(H > 0.f)) return refuse(part, "no frame size");
    return true;
}

bool inRange(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

void axisAligned(float x0, float y0, float x1, float y1, StickerQuad& quad) {
    quad[0] = VRC::Vec2(x0, y0);
    quad[1] = VRC::Vec2(x1, y0);
    quad[2] = VRC::Vec2(x0, y1);
    quad[3] = VRC::Vec2(x1, y1);
}

}  // namespace

bool DetectPointAlgorithmUtil::calculateGroundSticker(const vqe_detect_point_st& a, const vqe_detect_point_st& b,
                                                      float w, float h, float k, StickerQuad& quad, bool specialPair,
                                                      int specialA, int specialB) {
    if (!(k > 0.f) || !std::isfinite(k)) return false;
    float pw, ph;
    if (a.x != b.x) {
        pw = std::fabs(b.x - a.x);
        ph = pw * k;
    } else {
        ph = std::fabs(b.y - a.y);
        pw = ph / k;
    }
    if (pw == 0.f || ph == 0.f) return false;
    const float fx = -a.x / pw;
    float fy = -a.y / ph;
    if (specialPair && ((a.index == specialA && b.index == specialB) || (a.index == specialB && b.index == specialA)))
        fy = -1.f - fy;
    const float x0 = 2.f * fx - 1.f, y0 = 2.f * fy - 1.f;
    axisAligned(x0, y0, x0 + 2.f * w / pw, y0 + 2.f * h / ph, quad);
    return true;
}

bool DetectPointAlgorithmUtil::calculateScreenSticker(const vqe_2dsticker_object_st& part, float W, float H,
                                                      StickerQuad& quad, bool specialPair, int specialA,
                                                      int specialB) {
    if (part.positionX.size() < 2) return refuse(part, "fewer than two screen anchors");
    if (!validSize(part, W, H)) return false;
    if (!calculateGroundSticker(part.positionX[0], part.positionX[1], static_cast<float>(part.width),
                                static_cast<float>(part.height), H / W, quad, specialPair, specialA, specialB))
        return refuse(part, "zero-length screen anchor pair");
    return true;
}

void DetectPointAlgorithmUtil::setDetectInfo(const std::vector<VRC::Vec2>& points, float rollDegrees,
                                             float yawDegrees) {
    m_points = points;
    m_roll = rollDegrees * kPi / 180.0;
    m_yaw = yawDegrees * kPi / 180.0;
}

void DetectPointAlgorithmUtil::setStickerInfo(const vqe_2dsticker_object_st& part, float W, float H) {
    m_part = &part;
    m_width = W;
    m_height = H;
}

bool DetectPointAlgorithmUtil::calculateFaceSticker(StickerQuad& quad) const {
    if (!m_part) return false;
    const vqe_2dsticker_object_st& part = *m_part;
    if (part.positionX.empty()) return refuse(part, "no anchor points");
    if (!validSize(part, m_width, m_height)) return false;
    double pairLength;
    if (!scalePairLength(part, pairLength)) return false;
    const int ia = part.xPointA[0].index, ib = part.xPointB[0].index;
    if (!inRange(ia, m_points.size()) || !inRange(ib, m_points.size())) return refuse(part, "scale index out of range");
    double r = m_roll, y = m_yaw;
    if (part.positionType == 1 || part.positionType == 2) y = 0.0;
    if (part.positionType == 4) r = y = 0.0;
    const double W = m_width, H = m_height, k = H / W;
    double fx = 0, fy = 0, sx = 0, sy = 0;
    for (const vqe_detect_point_st& p : part.positionX) {
        if (!inRange(p.index, m_points.size())) return refuse(part, "anchor index out of range");
        fx += m_points[static_cast<size_t>(p.index)].x / W;
        fy += m_points[static_cast<size_t>(p.index)].y / H;
        sx += p.x / W;
        sy += p.y / H;
    }
    const double n = static_cast<double>(part.positionX.size());
    fx /= n;
    fy /= n;
    sx /= n;
    sy /= n;
    const double lx = static_cast<double>(m_points[static_cast<size_t>(ia)].x) - m_points[static_cast<size_t>(ib)].x;
    const double ly = static_cast<double>(m_points[static_cast<size_t>(ia)].y) - m_points[static_cast<size_t>(ib)].y;
    const double s = std::sqrt((lx * lx + ly * ly) / (pairLength * pairLength));
    const double c = std::cos(r), sn = std::sin(r);
    const double x0 = 2.0 * (fx - c * s * sx - k * sn * s * sy) - 1.0;
    const double y0 = 2.0 * (fy + sn * s * sx / k - c * s * sy) - 1.0;
    const double ew = 2.0 * part.width * s / W, eh = 2.0 * part.height * s / H;
    const double e = std::sin(y) * eh / 2.0;
    const double left = y < 0.0 ? e : 0.0, right = y > 0.0 ? e : 0.0;
    quad[0] = VRC::Vec2(static_cast<float>(x0), static_cast<float>(y0 + left));
    quad[1] = VRC::Vec2(static_cast<float>(x0 + c * ew), static_cast<float>(y0 - sn * ew / k - right));
    quad[2] = VRC::Vec2(static_cast<float>(x0 + k * sn * eh), static_cast<float>(y0 + c * eh + left));
    quad[3] = VRC::Vec2(static_cast<float>(x0 + c * ew + k * sn * eh),
                        static_cast<float>(y0 + c * eh - sn * ew / k - right));
    return true;
}

bool DetectPointAlgorithmUtil::calculateLegacyHandSticker(const vqe_2dsticker_object_st& part,
                                                          const StickerRect& rect,
                                                          const std::vector<VRC::Vec2>& keyPoints, float W, float H,
                                                          StickerQuad& quad) {
    if (keyPoints.empty()) {
        quad.fill(VRC::Vec2(0.f, 0.f));
        return true;
    }
    if (part.positionX.empty()) return refuse(part, "no anchor points");
    if (!validSize(part, W, H)) return false;
    double pairLength;
    if (!scalePairLength(part, pairLength)) return false;
    double kx = 0, ky = 0;
    for (const VRC::Vec2& p : keyPoints) {
        kx += p.x;
        ky += p.y;
    }
    kx = kx / keyPoints.size() / W;
    ky = ky / keyPoints.size() / H;
    const double dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    const double s = std::sqrt((dw * dw + dh * dh) / (pairLength * pairLength));
    const double lx = kx - part.positionX[0].x * s / W, ly = ky - part.positionX[0].y * s / H;
    const double x0 = 2.0 * lx - 1.0, y0 = 2.0 * ly - 1.0;
    axisAligned(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x0 + 2.0 * part.width * s / W),
                static_cast<float>(y0 + 2.0 * part.height * s / H), quad);
    return true;
}

bool DetectPointAlgorithmUtil::calculateHandSticker(const vqe_2dsticker_object_st& part, const StickerRect& rect,
                                                    const std::vector<VRC::Vec2>& keyPoints, float W, float H,
                                                    int orientation, bool byKeyPoints, StickerQuad& quad) {
    if (part.positionX.empty()) return refuse(part, "no anchor points");
    if (!validSize(part, W, H)) return false;
    double pairLength;
    if (!scalePairLength(part, pairLength)) return false;
    const double dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    const double s = std::sqrt((dw * dw + dh * dh) / (pairLength * pairLength));
    double x0, y0;
    VRC::Vec2 centre;
    if (byKeyPoints) {
        double cx = 0, cy = 0, mx = 0, my = 0;
        for (const vqe_detect_point_st& p : part.positionX) {
            if (!inRange(p.index, keyPoints.size())) return refuse(part, "key point index out of range");
            const VRC::Vec2& kp = keyPoints[static_cast<size_t>(p.index)];
            cx += (kp.x - s * p.x) / W;
            cy += (kp.y - s * p.y) / H;
            mx += kp.x / W;
            my += kp.y / H;
        }
        const double n = static_cast<double>(part.positionX.size());
        cx /= n;
        cy /= n;
        x0 = 2.0 * (cx - s * part.width / (2.0 * W)) - 1.0;
        y0 = 2.0 * (cy - s * part.height / (2.0 * H)) - 1.0;
        centre = VRC::Vec2(static_cast<float>(2.0 * mx / n - 1.0), static_cast<float>(2.0 * my / n - 1.0));
    } else {
        const double cx = (rect.left + rect.right) / 2.0 / W, cy = (rect.top + rect.bottom) / 2.0 / H;
        const vqe_detect_point_st& X = part.positionX[0];
        x0 = 2.0 * (cx - s * X.x / W - s * part.width / (2.0 * W)) - 1.0;
        y0 = 2.0 * (cy - s * X.y / H - s * part.height / (2.0 * H)) - 1.0;
        centre = VRC::Vec2(static_cast<float>(2.0 * cx - 1.0), static_cast<float>(2.0 * cy - 1.0));
    }
    axisAligned(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x0 + 2.0 * part.width * s / W),
                static_cast<float>(y0 + 2.0 * part.height * s / H), quad);
    rotateQuad(quad, centre, orientationAngle(orientation), H / W);
    return true;
}

float DetectPointAlgorithmUtil::orientationAngle(int orientation) {
    return (2.f - static_cast<float>(orientation) / 2.f) * kPiF;
}

void DetectPointAlgorithmUtil::rotateQuad(StickerQuad& quad, const VRC::Vec2& centre, float theta, float k) {
    const float c = std::cos(theta), s = std::sin(theta);
    for (VRC::Vec2& v : quad) {
        const float dx = v.x - centre.x, dy = v.y - centre.y;
        v = VRC::Vec2(c * dx + centre.x - s * dy * k, s * dx / k + centre.y + c * dy);
    }
}

}  // namespace VQE
