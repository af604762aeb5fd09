#include "vision/modules/foot/src/FootSides.h"

#include <algorithm>

namespace vorpa {
namespace module {
namespace foot {

namespace {
constexpr size_t kHeel = 4;
constexpr size_t kToe = 40;
}  // namespace

void splitSameSideFeet(std::vector<Foot>& feet, cv::Size image) {
    if (feet.size() == 2 && (feet[0].joints.size() <= kToe || feet[1].joints.size() <= kToe)) return;
    if (feet.size() == 2 && ((feet[0].left_prob > 0.5f && feet[1].left_prob > 0.5f) ||
                               (feet[0].left_prob < 0.5f && feet[1].left_prob < 0.5f))) {
        Foot& a = feet[0];
        Foot& b = feet[1];
        const cv::Point2f f0(a.joints[kToe].x, a.joints[kToe].y);
        const cv::Point2f f1(b.joints[kToe].x, b.joints[kToe].y);
        const cv::Point2f i0(a.joints[kHeel].x, a.joints[kHeel].y);
        const cv::Point2f i1(b.joints[kHeel].x, b.joints[kHeel].y);
        if (cv::norm(f0 - f1) / std::min(image.width, image.height) > 0.2) {
            const cv::Point2f d = (i0 + i1) - (f0 + f1);
            const cv::Point2f m = (i0 + f0) * 0.5f - (i1 + f1) * 0.5f;
            const bool firstLeftish = d.x * m.y - d.y * m.x > 0;
            a.left_prob = firstLeftish ? 0.01f : 0.99f;
            b.left_prob = firstLeftish ? 0.99f : 0.01f;
        } else if (a.left_prob > 0.5f) {
            (b.left_prob < a.left_prob ? b : a).left_prob = 0.0f;
        } else {
            (b.left_prob > a.left_prob ? b : a).left_prob = 1.0f;
        }
        for (Foot* f : {&a, &b}) {
            f->is_left = f->left_prob > 0.5f;
            f->side_threshold = f->is_left ? -0.01f : 1.01f;
        }
    }
}

void resetHeldSide(Foot& foot) {
    if (foot.side_threshold > 1.0f) {
        foot.left_prob = 0.3f;
        foot.side_threshold = 0.7f;
    } else if (foot.side_threshold < 0.0f) {
        foot.left_prob = 0.7f;
        foot.side_threshold = 0.3f;
    }
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
