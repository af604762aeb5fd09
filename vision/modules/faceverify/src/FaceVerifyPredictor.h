#pragma once
// The identity network's runner: one 8-bit BGR crop in, written as signed
// 16-bit values (byte minus the channel's mean), float features out.

#include <string>
#include <vector>

namespace cv {
class Mat;
}

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace faceverify {

// The network's fixed names and input form.
struct Config {
    static const std::vector<std::string>& InputLayerNames();
    static const std::vector<std::string>& OutputLayerNames();
    static const std::vector<int>& Means();
    static constexpr int Bit = 16;
};

// Number of values of one identity feature.
constexpr int kFeatureLength = 128;

namespace predictor {

class ModelPredictor {
public:
    ModelPredictor();
    ~ModelPredictor();
    ModelPredictor(const ModelPredictor&) = delete;
    ModelPredictor& operator=(const ModelPredictor&) = delete;

    // 0; -104 unless there is exactly one input name; -103 when the run
    // object cannot be allocated; -105 when the network cannot be built.
    int InitFromBuf(const char* weights, int weight_len, const std::string& config,
                    const std::vector<std::string>& output_names, const std::vector<std::string>& input_names,
                    int bit, const std::vector<int>& means);
    // 0; -110 unless the crop is 8-bit with three channels and there are
    // three means; -102 without a network; -105 when the input blob does not
    // take 16-bit values or the reshape or run fails.
    int Predict(const cv::Mat& crop);
    // Writes the named blob as floats into out, which holds `capacity`
    // values: 0; -105 when the blob is missing or does not hold exactly
    // `capacity` values (nothing written then).
    int GetOutput(float* out, int capacity, const std::string& name);

private:
    brevalto::Thrustor* m_engine = nullptr;
    bool m_ready = false;
    std::vector<std::string> m_input_names;
    std::vector<std::string> m_output_names;
    int m_bit = 0;
    int m_means[3] = {0, 0, 0};
    int m_mean_count = 0;
};

}  // namespace predictor
}  // namespace faceverify
}  // namespace vorpa
