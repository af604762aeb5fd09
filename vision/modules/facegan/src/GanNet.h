#pragma once
// Runs one eye generator: a 64 x 128 RGB band in, the edited band out.
// Owns its run object; one thread at a time.  Precondition failures are
// OpenCV assertion errors; network problems answer -1 with a log line.

#include <cstdint>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace facegan {

class GanNet {
public:
    GanNet();
    virtual ~GanNet();
    GanNet(const GanNet&) = delete;
    GanNet& operator=(const GanNet&) = delete;

    // Builds the network with `output` as its only kept blob.  0; -1 for
    // null weights, a failed build or a network without that blob (the run
    // object then stays without a usable network).  `key` is not read.
    virtual int InitModel(const char* config, const char* weights, int64_t weightBytes, const char* key,
                          const std::string& output);
    // Both 64 x 128, 8-bit 3 channels, continuous.  0, or -1 when a blob is
    // missing or has a shape the band does not fit.
    virtual int Process(const cv::Mat& rgb, cv::Mat& dst);

private:
    std::unique_ptr<brevalto::Thrustor> m_net;
    std::string m_output;
};

}  // namespace facegan
}  // namespace vorpa
