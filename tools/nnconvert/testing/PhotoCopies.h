#pragma once
// The demo photo and the copies that accuracy is measured on: turned by
// +20 and -20 degrees about its centre (same size, black corners) and
// scaled by 0.5 and 1.5.  The face-mapping tool and the tests make them
// with this one function, so reference points recorded on a copy stay
// valid for the test's copy.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace nnconvert::testing {

struct PhotoCopy {
    std::string name;  // "original", "turn+20", "turn-20", "scale0.5", "scale1.5"
    cv::Mat image;     // BGR
    cv::Matx23d fromOriginal;  // maps a pixel centre of the original onto this copy
};

std::vector<PhotoCopy> PhotoTestCopies(const cv::Mat& original);

}  // namespace nnconvert::testing
