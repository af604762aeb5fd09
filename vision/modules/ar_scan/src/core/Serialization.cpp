#include "vision/modules/ar_scan/src/core/Serialization.h"

#include <cstdint>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "vision/modules/ar_scan/src/DBoW3/ByteReader.h"
#include "vision/modules/ar_scan/src/DBoW3/CompressedContainer.h"

namespace vorpa {
namespace grid {

using DBoW3::ByteReader;

namespace {

const char* const kPastEnd = "Serialization::RawDataFromStream: a record passes the end of the model buffer";

template <class T>
void take(ByteReader& in, T& value) {
    if (!in.read(value)) throw std::runtime_error(kPastEnd);
}

}  // namespace

bool Serialization::LoadFromBuffer(const char* buffer, size_t length, std::vector<cv::Mat>& descriptors,
                                   std::vector<std::vector<cv::KeyPoint>>& keypoints, std::vector<cv::Size>& sizes,
                                   std::vector<std::string>& names, bool compressed) {
    std::istringstream in(buffer != nullptr ? std::string(buffer, length) : std::string());
    std::stringstream raw;
    LoadStream(in, raw, compressed);
    RawDataFromStream(raw, descriptors, keypoints, sizes, names);
    return true;
}

void Serialization::LoadStream(std::istream& in, std::ostream& out, bool compressed) {
    if (!compressed) {
        std::copy(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                  std::ostreambuf_iterator<char>(out));
        return;
    }
    const std::string payload =
        DBoW3::CompressedContainer::read(in, "Serialization::LoadStream: damaged compressed container");
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
}

void Serialization::RawDataFromStream(std::istream& in, std::vector<cv::Mat>& descriptors,
                                      std::vector<std::vector<cv::KeyPoint>>& keypoints,
                                      std::vector<cv::Size>& sizes, std::vector<std::string>& names) {
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ByteReader reader(bytes.data(), bytes.size());

    int32_t count = 0, cols = 0, type = 0, nameLength = 0;
    take(reader, count);
    take(reader, cols);
    take(reader, type);
    take(reader, nameLength);
    int64_t elementSize = 0;
    if (type == CV_8U)
        elementSize = 1;
    else if (type == CV_32F)
        elementSize = 4;
    else
        throw std::runtime_error("Serialization::RawDataFromStream not implement descriptors_dtype\n");
    if (count < 0 || nameLength < 0 || cols <= 0)
        throw std::runtime_error("Serialization::RawDataFromStream: negative count or length in the model buffer");

    // Read into lists of our own and append only a whole buffer.
    std::vector<cv::Mat> newDescriptors;
    std::vector<std::vector<cv::KeyPoint>> newKeypoints;
    std::vector<cv::Size> newSizes;
    std::vector<std::string> newNames;
    const int64_t rowBytes = int64_t(cols) * elementSize;
    for (int32_t t = 0; t < count; ++t) {
        if (!reader.fits(1, uint64_t(nameLength) + 6)) throw std::runtime_error(kPastEnd);
        std::string field(size_t(nameLength), '\0');
        reader.readBytes(field.data(), field.size());
        newNames.emplace_back(field.c_str(), strnlen(field.data(), field.size()));

        int16_t width = 0, height = 0, k = 0;
        take(reader, width);
        take(reader, height);
        take(reader, k);
        if (k < 0) throw std::runtime_error("Serialization::RawDataFromStream: negative keypoint count");
        newSizes.emplace_back(width, height);
        // K positions and K descriptor rows, counted in 64 bits.
        if (!reader.fits(1, uint64_t(k) * 4 + uint64_t(k) * uint64_t(rowBytes))) throw std::runtime_error(kPastEnd);

        std::vector<cv::KeyPoint> points;
        points.reserve(size_t(k));
        for (int i = 0; i < k; ++i) {
            int16_t x = 0, y = 0;
            take(reader, x);
            take(reader, y);
            points.emplace_back(cv::Point2f(float(x), float(y)), 0.f, -1.f, 0.f, 0, -1);
        }
        newKeypoints.push_back(std::move(points));

        cv::Mat matrix(k, cols, type);
        for (int r = 0; r < k; ++r) reader.readBytes(matrix.ptr(r), size_t(rowBytes));
        newDescriptors.push_back(matrix);
    }

    descriptors.insert(descriptors.end(), newDescriptors.begin(), newDescriptors.end());
    keypoints.insert(keypoints.end(), newKeypoints.begin(), newKeypoints.end());
    sizes.insert(sizes.end(), newSizes.begin(), newSizes.end());
    names.insert(names.end(), newNames.begin(), newNames.end());
}

}  // namespace grid
}  // namespace vorpa
