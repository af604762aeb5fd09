#pragma once
// 66 key points, a presence score and either a second score or a 3D shank
// direction for one foot crop.

#include <vector>

#include "vision/modules/foot/src/FootBaseModel.h"

namespace vorpa {
namespace module {
namespace foot {

constexpr int kFootKeypointCount = 66;

class KeypointDetector : public FootBaseModel {
public:
    using FootBaseModel::FootBaseModel;
    ~KeypointDetector() override = default;

    // Points in crop pixels.  -102 not loaded, -109 no runner, runNet's codes,
    // -105 when the output is too short for the points and scores (134
    // values, 136 with the shank); the outputs are then left as they were.
    int detectKeypoint(const cv::Mat& crop, std::vector<Joint2d>& points, float& presence, float& second,
                       bool withShank, Joint3d& shank);
    int mapLocaltoOrigin(const std::vector<Joint2d>& local, std::vector<Joint2d>& out, int width, int height);

private:
    std::vector<float> m_out;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
