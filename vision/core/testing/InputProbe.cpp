#include "vision/core/testing/InputProbe.h"

#include <cstdint>

namespace vorpa {
namespace testing {

std::string CompareInputWithCrop(const brevalto::LayerOutput& blob, const cv::Mat& crop, int bits) {
    if (blob.data == nullptr) return "no input blob";
    const int element = bits == 16 ? 2 : 1;
    if (blob.type != element) return "input blob has element size " + std::to_string(blob.type);
    const int64_t count = int64_t{crop.rows} * crop.cols * crop.channels();
    if (int64_t{blob.num} * blob.height * blob.width * blob.channel < count) return "input blob smaller than the crop";
    int64_t i = 0;
    for (int y = 0; y < crop.rows; ++y) {
        const unsigned char* row = crop.ptr<unsigned char>(y);
        for (int x = 0; x < crop.cols * crop.channels(); ++x, ++i) {
            const int want = row[x] - 128;
            const int got = element == 2 ? static_cast<const int16_t*>(blob.data)[i]
                                         : static_cast<const int8_t*>(blob.data)[i];
            if (got != want)
                return "value " + std::to_string(i) + " (row " + std::to_string(y) + "): " + std::to_string(got) +
                       " != " + std::to_string(want);
        }
    }
    return "";
}

}  // namespace testing
}  // namespace vorpa
