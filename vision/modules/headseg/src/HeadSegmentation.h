#pragma once
// The head network: one aligned BGR head crop in, one byte per pixel of head
// probability out.  Also holds the reference face the crops are fitted to.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace private_utils {
namespace predict {
class Predictor;
}
}  // namespace private_utils

namespace beautyengine3 {

// The 106-point reference face in unit crop coordinates.
const std::vector<cv::Point2f>& ReferenceFace();

class HeadSegmentation {
public:
    HeadSegmentation();
    ~HeadSegmentation();
    HeadSegmentation(const HeadSegmentation&) = delete;
    HeadSegmentation& operator=(const HeadSegmentation&) = delete;

    // 0; -5 unreadable file, package or entry; -1 network not built.
    int InitModel(const std::string& path);
    int InitModelFromBuff(const unsigned char* buffer, unsigned int length);
    // Writes crop width x crop height bytes into mask: 0; -1 for a null mask,
    // an empty crop or a failed run (mask untouched then).
    int ProcessInt8(cv::Mat& crop, int unused, unsigned char* mask);

private:
    std::unique_ptr<private_utils::predict::Predictor> m_predictor;
    cv::Size m_inputSize;
    std::string m_key;
};

}  // namespace beautyengine3
}  // namespace vorpa
