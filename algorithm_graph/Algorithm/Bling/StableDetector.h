#pragma once
// Keypoints that stay put: an image pyramid, FAST corners per level with a
// quota each, Harris or Shi-Tomasi responses, and a filter that keeps only
// corners seen near the same place in the last three detections.  The
// history of those detections belongs to the caller (one per detector
// object), so detectors and frame sizes never mix.  OpenCV types stay out of
// this header's users' headers: it is included by .cpp files only.

#include <opencv2/features2d.hpp>

#include <vector>

namespace vorpa {
namespace bling {

// The last three detections (before filtering) and their count; cleared when
// the frame size changes.
struct StableHistory {
    std::vector<cv::KeyPoint> last, secondLast, thirdLast;
    int32_t detections = 0;
    cv::Size frameSize;
    void clear() { *this = StableHistory(); }
};

class STABLE_DETECTOR : public cv::Feature2D {
public:
    static cv::Ptr<STABLE_DETECTOR> create(int nfeatures, double scaleFactor, int nlevels, int edgeThreshold,
                                           int scoreType, int patchSize, StableHistory* history);
    // Features per pyramid level for n features.
    static std::vector<int> levelQuotas(int nfeatures, double scaleFactor, int nlevels);
};

}  // namespace bling
}  // namespace vorpa
