#pragma once
// Descriptor arithmetic of the vocabulary: distances, cluster centres and the
// descriptor record of the vocabulary stream.  A descriptor is one row of a
// cv::Mat, 8-bit unsigned (binary, a multiple of 8 bytes) or 32-bit float.
#include <cstdint>
#include <iosfwd>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace DBoW3 {

class ByteReader;

class DescManip {
public:
    // Binary descriptors: Hamming distance over 64-bit words; float ones: sum
    // of squared differences of the first row.  Descriptors of two kinds have
    // no distance (the largest double).
    static double distance(const cv::Mat& a, const cv::Mat& b);
    // Hamming distance over the cols/8 64-bit words both descriptors have.
    static uint64_t distance_8uc1(const cv::Mat& a, const cv::Mat& b);
    static size_t getDescSizeBytes(const cv::Mat& d) { return size_t(d.cols) * d.elemSize(); }

    // Binary: bitwise majority (a bit is set when at least half of the
    // descriptors, rounded up, have it); float: element-wise mean.  An empty
    // list leaves the centre as it is.
    static void meanValue(const std::vector<cv::Mat>& descriptors, cv::Mat& mean);

    // cols, rows, type (int32 each), then the first row's bytes.
    static void toStream(const cv::Mat& m, std::ostream& out);
    // Reads one record into m (rows by cols, first row filled); false when the
    // record is not one row of type 0 or 5 with bytes enough left.
    static bool fromStream(cv::Mat& m, ByteReader& in);
};

}  // namespace DBoW3
}  // namespace vorpa
