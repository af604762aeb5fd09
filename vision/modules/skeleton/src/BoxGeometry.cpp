#include "vision/modules/skeleton/src/BoxGeometry.h"

#include <algorithm>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace skeleton {

namespace {

// The key point of that name when the set has it and it was found.
const KD_Keypoint* found(const KeypointList& kpts, const KeypointNameMap& names, const char* name) {
    const auto it = names.find(name);
    if (it == names.end() || it->second < 0 || size_t(it->second) >= kpts.size()) return nullptr;
    const KD_Keypoint& k = kpts[size_t(it->second)];
    return k.is_detect ? &k : nullptr;
}

}  // namespace

int pointsToBox(const KeypointList& kpts, cv::Rect& box, int W, int H) {
    box = cv::Rect(-1, -1, -1, -1);
    int minX = W, minY = H, maxX = 0, maxY = 0;
    for (const KD_Keypoint& k : kpts) {
        if (!k.is_detect) continue;
        minX = std::min(minX, k.x);
        minY = std::min(minY, k.y);
        maxX = std::max(maxX, k.x);
        maxY = std::max(maxY, k.y);
    }
    const int x0 = std::max(minX, 0), x1 = std::min(maxX, W - 1);
    const int y0 = std::max(minY, 0), y1 = std::min(maxY, H - 1);
    if (x0 >= x1 || y0 >= y1) return -1;
    box = cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    return 0;
}

int enlargeBox(const cv::Rect& box, cv::Rect& out, int W, int H, float left, float top, float right, float bottom) {
    const float x = float(box.x), y = float(box.y), w = float(box.width), h = float(box.height);
    const int nx = std::max(0, int(x - w * left));
    const int ny = std::max(0, int(y - h * top));
    const int nw = std::min(W, int(x + w + w * right)) - nx;
    const int nh = std::min(H, int(y + h + h * bottom)) - ny;
    if (nw < 1 || nh < 1) return -1;
    out = cv::Rect(nx, ny, nw, nh);
    return 0;
}

int enlargeBox(const cv::Rect& box, cv::Rect& out, int W, int H, float xRatio, float yRatio) {
    return enlargeBox(box, out, W, H, xRatio, yRatio, xRatio, yRatio);
}

int padSlimBox(const cv::Rect& box, cv::Rect& out, int W, float ratio) {
    out = box;
    if (float(box.height) * ratio > float(box.width)) {
        const int pad = std::min({box.x, W - (box.x + box.width), int((float(box.height) * ratio - float(box.width)) * 0.5f)});
        out = cv::Rect(box.x - pad, box.y, box.width + 2 * pad, box.height);
    }
    return 0;
}

int getBoxOfKeypoints(const KeypointList& kpts, cv::Rect& out, float tallRatio, float tallXMargin, float wideXMargin,
                      float yMargin, int W, int H, float slimPadRatio, int minWidth, int minHeight) {
    cv::Rect box;
    if (pointsToBox(kpts, box, W, H) != 0) return -1;
    const bool tall = float(box.height) * tallRatio > float(box.width);
    cv::Rect enlarged;
    if (enlargeBox(box, enlarged, W, H, tall ? tallXMargin : wideXMargin, yMargin) != 0) return -1;
    padSlimBox(enlarged, out, W, slimPadRatio);
    if (out.width < minWidth || out.height < minHeight) return -1;
    return 0;
}

int updateBoxCenterOfKeypoints(const KeypointList& kpts, cv::Rect& box, cv::Point2f& center,
                               const BoxGeometryParams& p, int W, int H, const KeypointNameMap& names) {
    center = cv::Point2f(-1.f, -1.f);
    cv::Rect n;
    if (getBoxOfKeypoints(kpts, n, p.tall_ratio, p.tall_x_margin, p.wide_x_margin, p.y_margin, W, H,
                          p.slim_pad_ratio, p.min_box_width, p.min_box_height) != 0)
        return -1;
    const bool noAnkle = !found(kpts, names, "Lank") && !found(kpts, names, "Rank");
    if (noAnkle) {
        // The legs are out of sight: leave room for them below.
        if (enlargeBox(n, n, W, H, 0.f, 0.f, 0.f, p.ankle_bottom_ratio) != 0) return -1;
    }
    const bool boxTall = float(box.height) * p.tall_ratio > float(box.width);
    if (!boxTall && noAnkle) {
        const bool noLeftWrist = !found(kpts, names, "Lwri");
        const bool noRightWrist = !found(kpts, names, "Rwri");
        if (noLeftWrist || noRightWrist) {
            if (enlargeBox(n, n, W, H, noLeftWrist ? p.wrist_x_margin : 0.f, 0.f,
                           noRightWrist ? p.wrist_x_margin : 0.f, 0.f) != 0)
                return -1;
        }
    }
    const KD_Keypoint* neck = found(kpts, names, "Neck");
    const KD_Keypoint* nose = found(kpts, names, "Nose");
    if (neck && nose && (!found(kpts, names, "Lknee") || !found(kpts, names, "Rknee"))) {
        // Without both knees the box comes from the upper body: make room
        // for the head above the nose.
        const int top = std::max(0, int(float(neck->y) - p.head_top_ratio * float(neck->y - nose->y)));
        if (top < n.y) n = cv::Rect(n.x, top, n.width, n.y + n.height - top);
    }
    box = n;
    center = cv::Point2f(float(n.x) + 0.5f * float(n.width), float(n.y) + 0.5f * float(n.height));
    if (p.hip_center) {
        const KD_Keypoint* lhip = found(kpts, names, "Lhip");
        const KD_Keypoint* rhip = found(kpts, names, "Rhip");
        if (lhip && rhip)
            center.x = 0.5f * float(lhip->x + rhip->x);
        else if (neck)
            center.x = float(neck->x);
    }
    return 0;
}

int updateBoxCenterOfObjects(std::vector<KT_TrackedKeypointObject>& objects, int W, int H,
                             const BoxGeometryParams& params, const KeypointNameMap& names) {
    for (KT_TrackedKeypointObject& o : objects) {
        if (!o.valid) continue;
        if (!isKeypointsValid(o.keypoints) ||
            updateBoxCenterOfKeypoints(o.keypoints, o.trackBox, o.center, params, W, H, names) != 0)
            o.valid = 0;
    }
    return 0;
}

int rearrangeBoxForMultiObjects(std::vector<KT_TrackedKeypointObject>& objects, int minWidth, int minHeight,
                                float splitRatio, const KeypointNameMap& names) {
    std::sort(objects.begin(), objects.end(),
              [](const KT_TrackedKeypointObject& a, const KT_TrackedKeypointObject& b) { return a.center.x < b.center.x; });
    KT_TrackedKeypointObject* prev = nullptr;
    for (KT_TrackedKeypointObject& p : objects) {
        if (!p.valid) continue;
        if (prev) {
            cv::Rect& q = prev->trackBox;
            cv::Rect& b = p.trackBox;
            const cv::Rect overlap = q & b;
            const float area = float(overlap.area());
            const float small = float(std::min(q.area(), b.area())), large = float(std::max(q.area(), b.area()));
            const float m = splitRatio * float(std::min(q.width, b.width));
            if (overlap.width > 0 && overlap.height > 0 && (area < 0.8f * small || area > 0.3f * large) &&
                float(q.x + q.width - b.x) >= m) {
                const KD_Keypoint* neckQ = found(prev->keypoints, names, "Neck");
                const KD_Keypoint* neckP = found(p.keypoints, names, "Neck");
                const float s = (neckQ && neckP) ? 0.5f * float(neckQ->x + neckP->x)
                                                 : 0.5f * float(q.x + q.width + b.x);
                q.width = int(s + 0.5f * m) - q.x;
                const int right = b.x + b.width;
                b.x = int(s - 0.5f * m);
                b.width = right - b.x;
            }
        }
        prev = &p;
    }
    for (KT_TrackedKeypointObject& o : objects)
        if (o.valid && (o.trackBox.width < minWidth || o.trackBox.height < minHeight)) o.valid = 0;
    return 0;
}

bool isKeypointsValid(const KeypointList& kpts) {
    return std::any_of(kpts.begin(), kpts.end(), [](const KD_Keypoint& k) { return k.is_detect != 0; });
}

int checkBoxesCenters(const std::vector<cv::Rect>& boxes, const std::vector<cv::Point2f>& centers, int left, int top,
                      int right, int bottom) {
    for (const cv::Rect& b : boxes) {
        const int x1 = b.x + b.width - 1, y1 = b.y + b.height - 1;
        if (b.x < left || b.x >= right || b.y < top || b.y >= bottom || x1 < left || x1 >= right || y1 < top ||
            y1 >= bottom) {
            VorpaLog("box out of scope: x(%d),y(%d),w(%d),h(%d); l(%d),t(%d),r(%d),b(%d) ", b.x, b.y, b.width,
                     b.height, left, top, right, bottom);
            return 0;
        }
    }
    if (!centers.empty() && centers.size() != boxes.size()) {
        VorpaLog("unmatched box and center number: boxes(%zu), centers(%zu)", boxes.size(), centers.size());
        return 0;
    }
    for (const cv::Point2f& c : centers) {
        if (!(c.x >= float(left) && c.x < float(right) && c.y >= float(top) && c.y < float(bottom))) {
            VorpaLog("center out of scope: x(%f),y(%f); l(%d),t(%d),r(%d),b(%d) ", double(c.x), double(c.y), left,
                     top, right, bottom);
            return 0;
        }
    }
    return 1;
}

}  // namespace skeleton
}  // namespace vorpa
