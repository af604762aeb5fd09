#include "vision/modules/ar_scan/src/DBoW3/DescManip.h"

#include <cstring>
#include <limits>
#include <ostream>

#include "vision/modules/ar_scan/src/DBoW3/ByteReader.h"
#include "vision/modules/ar_scan/src/DBoW3/HammingKernel.h"

namespace vorpa {
namespace DBoW3 {

uint64_t DescManip::distance_8uc1(const cv::Mat& a, const cv::Mat& b) {
    const int words = std::min(a.cols, b.cols) / 8;
    return hammingWords(a.ptr<uint8_t>(0), b.ptr<uint8_t>(0), static_cast<size_t>(words));
}

double DescManip::distance(const cv::Mat& a, const cv::Mat& b) {
    if (a.empty() || b.empty() || a.type() != b.type()) return std::numeric_limits<double>::max();
    if (a.type() == CV_8UC1) return static_cast<double>(distance_8uc1(a, b));
    if (a.type() == CV_32FC1) {
        const float* pa = a.ptr<float>(0);
        const float* pb = b.ptr<float>(0);
        double sum = 0;
        for (int i = 0, n = std::min(a.cols, b.cols); i < n; ++i) {
            const double d = double(pa[i]) - double(pb[i]);
            sum += d * d;
        }
        return sum;
    }
    return std::numeric_limits<double>::max();
}

void DescManip::meanValue(const std::vector<cv::Mat>& descriptors, cv::Mat& mean) {
    if (descriptors.empty()) return;
    if (descriptors.size() == 1) {
        mean = descriptors[0].clone();
        return;
    }
    const cv::Mat& first = descriptors[0];
    if (first.type() == CV_8UC1) {
        const int bytes = first.cols;
        std::vector<int> counts(size_t(bytes) * 8, 0);
        for (const cv::Mat& d : descriptors) {
            const uint8_t* p = d.ptr<uint8_t>(0);
            for (int i = 0, n = std::min(bytes, d.cols); i < n; ++i)
                for (int bit = 0; bit < 8; ++bit)
                    if (p[i] & (0x80 >> bit)) ++counts[size_t(i) * 8 + bit];
        }
        const int threshold = int((descriptors.size() + 1) / 2);
        // A new matrix: the old centre may share a training descriptor's
        // bytes, which must not be written.
        cv::Mat centre(1, bytes, CV_8U, cv::Scalar(0));
        uint8_t* out = centre.ptr<uint8_t>(0);
        for (int i = 0; i < bytes; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if (counts[size_t(i) * 8 + bit] >= threshold) out[i] |= uint8_t(0x80 >> bit);
        mean = centre;
        return;
    }
    // Float descriptors: each scaled by 1/N and summed.
    cv::Mat centre(1, first.cols, CV_32F, cv::Scalar(0));
    const double scale = 1.0 / double(descriptors.size());
    for (const cv::Mat& d : descriptors) {
        if (d.type() != CV_32FC1 || d.cols != first.cols) continue;
        centre += d.row(0) * scale;
    }
    mean = centre;
}

void DescManip::toStream(const cv::Mat& m, std::ostream& out) {
    const int32_t header[3] = {m.cols, m.rows, m.type()};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    if (!m.empty()) out.write(reinterpret_cast<const char*>(m.ptr(0)), std::streamsize(getDescSizeBytes(m)));
}

bool DescManip::fromStream(cv::Mat& m, ByteReader& in) {
    int32_t cols = 0, rows = 0, type = 0;
    if (!in.read(cols) || !in.read(rows) || !in.read(type)) return false;
    if (rows != 1 || cols <= 0 || (type != CV_8UC1 && type != CV_32FC1)) return false;
    const size_t elem = type == CV_8UC1 ? 1 : 4;
    if (!in.fits(uint64_t(cols), elem)) return false;
    m.create(rows, cols, type);
    return in.readBytes(m.ptr(0), size_t(cols) * elem);
}

}  // namespace DBoW3
}  // namespace vorpa
