#pragma once
// The eyelid classifier: a 112 x 112 window of a 128 x 128 RGB eye crop in,
// a single-to-double score out.  Owns its run object; one thread at a time.

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace facegan {

class EyeCls {
public:
    EyeCls();
    virtual ~EyeCls();
    EyeCls(const EyeCls&) = delete;
    EyeCls& operator=(const EyeCls&) = delete;

    // 0; -1 for null weights or a failed build.  The third argument is not
    // read.
    int InitModel(const char* config, const char* weights, int64_t weightBytes, const char* key);
    // `rgb` is 128 x 128, 8-bit 3 channels.  0, or -1 when the network is
    // not usable (the outputs are then left as they were).
    int process(const cv::Mat& rgb, float& first, float& score);

private:
    std::unique_ptr<brevalto::Thrustor> m_net;
    int m_inputBytes = 112 * 112 * 3;
    cv::Mat m_work;
};

}  // namespace facegan
}  // namespace vorpa
