#pragma once
// Reader of the AR scan's model buffer: the trained targets' descriptors,
// feature positions, picture sizes and names, as four parallel lists.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace grid {

class Serialization {
public:
    // Reads the buffer (through LoadStream with the flag) and appends its
    // targets to the four lists; true.  Throws std::runtime_error for a
    // buffer that does not check out, leaving the lists as they were.
    static bool LoadFromBuffer(const char* buffer, size_t length, std::vector<cv::Mat>& descriptors,
                               std::vector<std::vector<cv::KeyPoint>>& keypoints, std::vector<cv::Size>& sizes,
                               std::vector<std::string>& names, bool compressed);
    // Copies the input to the output, or with the flag set decompresses the
    // compressed chunk container into it.
    static void LoadStream(std::istream& in, std::ostream& out, bool compressed);
    // Parses header N, C, T, L and N target records from the stream's
    // current position to its end.  Throws "Serialization::RawDataFromStream
    // not implement descriptors_dtype\n" for a type other than 0 and 5, and
    // a runtime error for a negative N, L or K, a non-positive C, or a
    // record that would pass the end of the bytes.
    static void RawDataFromStream(std::istream& in, std::vector<cv::Mat>& descriptors,
                                  std::vector<std::vector<cv::KeyPoint>>& keypoints, std::vector<cv::Size>& sizes,
                                  std::vector<std::string>& names);
};

}  // namespace grid
}  // namespace vorpa
