#pragma once
// Left/right probability of one foot crop (softmax of the second class).

#include <vector>

#include "vision/modules/foot/src/FootBaseModel.h"

namespace vorpa {
namespace module {
namespace foot {

class FootLRClassifier : public FootBaseModel {
public:
    using FootBaseModel::FootBaseModel;
    ~FootLRClassifier() override = default;

    // -102 not loaded, -109 no runner, runNet's codes, -105 for an output of
    // fewer than two values; the probability is untouched on failure.
    int pred(const cv::Mat& crop, float& probability);
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
