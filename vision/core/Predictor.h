#pragma once
// The small runner through which a vision module executes one network: it
// owns one run object of the inference engine, builds the network from a
// model's description text and weights, writes one prepared image into the
// input blob (mean subtracted; for float networks scaled), runs it and hands
// the named output blobs back as plain views into the engine's memory.
//
// Used by one thread at a time.  Views stay valid until the next reshape or
// run of the same predictor, or until it is destroyed.

#include <cstdint>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace private_utils {
namespace predict {

// A view of one network blob; elements are stored with channels innermost,
// then width, then height.  All fields zero when the blob does not exist.
struct ModelOutput {
    void* data = nullptr;
    int32_t batch = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t channels = 0;
    int32_t element_size = 0;  // 1 int8, 2 int16, 4 float
    int32_t fraction = 0;      // fixed point: value = integer * 2^-fraction
};

class Predictor {
public:
    Predictor();
    virtual ~Predictor();
    Predictor(const Predictor&) = delete;
    Predictor& operator=(const Predictor&) = delete;

    // Builds the network (bounded by weight_len).  bit_width is the input
    // form: 8 (int8), 16 (int16) or 32 (float).  0; -103 when the run object
    // cannot be allocated; -105 when the network cannot be built.  A second
    // call replaces the network; any failure leaves the predictor not ready.
    int Init(const std::string& config, const void* weights, int weight_len, const std::vector<std::string>& input_names,
             const std::vector<std::string>& output_names, int bit_width, int mean);
    // -102 not ready, -105 when the engine cannot re-infer the shapes, else 0.
    int NetReshape(int width, int height);
    // Fills the first input blob from the image and runs the network: 0;
    // -102 not ready; -104 bit width, image depth, element size of the input
    // blob or image size not usable (nothing written); -105 run failed.
    int Predict(const cv::Mat& image);
    // The view of a blob after the last run, all zero for an unknown name.
    ModelOutput GetRawOutput(const std::string& name);

    bool ready() const { return m_ready; }
    int bitWidth() const { return m_bit_width; }
    int mean() const { return m_mean; }

protected:
    brevalto::Thrustor* engine() const { return m_engine; }

private:
    void Reset();

    bool m_ready = false;
    brevalto::Thrustor* m_engine = nullptr;
    int m_bit_width = 0;
    int m_mean = 0;
    std::vector<std::string> m_input_names;
    std::vector<std::string> m_output_names;
};

}  // namespace predict
}  // namespace private_utils
}  // namespace vorpa
