#pragma once
// One network of a face-family module on the inference engine: built from
// a package entry or from an embedded description, fed with the image bytes
// minus 128 in the network's fixed-point input width (16 or 8 bits), and
// read back blob by blob.  A predictor whose network could not be built
// stays usable as an object but answers -105 from Predict without running.

#include <string>
#include <vector>

#include "inference/core/Thrustor.h"

namespace cv {
class Mat;
}

namespace vorpa {
namespace package {
class ModelPackage;
}

class ModelPredictor {
public:
    // `mean` is not stored: the input is always byte - 128.
    ModelPredictor(package::ModelPackage& package, const std::string& name, const std::vector<std::string>& inputs,
                   const std::vector<std::string>& outputs, int input_bits, int mean);
    ModelPredictor(const std::string& net, const void* weights, int weight_len, const std::vector<std::string>& inputs,
                   const std::vector<std::string>& outputs, int input_bits, int mean);
    ~ModelPredictor();
    ModelPredictor(const ModelPredictor&) = delete;
    ModelPredictor& operator=(const ModelPredictor&) = delete;

    // 0; -105 without a network; -104 when the image is not 8-bit or holds
    // more values than the input blob (nothing written); -1 when the run
    // fails.
    int Predict(const cv::Mat& image);
    brevalto::LayerOutput GetBrevaltoOutput(const std::string& name);
    // 0 when the engine accepted the name; -105 without a network.
    int SkipLayer(const std::string& name);
    // Engine threads for the network's layers (at least 1).
    void SetThreads(int n);
    bool ready() const { return m_ready; }

private:
    void Build(const std::string& name, const std::string& config, const void* weights, int64_t weight_len);

    brevalto::Thrustor* m_engine = nullptr;
    std::vector<std::string> m_input_names;
    std::vector<std::string> m_output_names;
    int m_input_bits = 0;
    bool m_ready = false;
};

// Value i of a blob as a float: int8 and int16 values scaled by 2^-fl,
// floats as they are; 0 outside the blob.
float OutputValue(const brevalto::LayerOutput& blob, int64_t i);
int64_t OutputCount(const brevalto::LayerOutput& blob);

}  // namespace vorpa
