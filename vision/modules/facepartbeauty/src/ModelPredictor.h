#pragma once
// The feature network of the face-part beauty module on its own run object:
// built from the package entry "facefeature", fed with the crop minus the
// per-channel means as 16-bit values, read back from "pre_fc1".

#include <string>
#include <vector>

#include "inference/core/Thrustor.h"

namespace cv {
class Mat;
}

namespace vorpa {
namespace facepartbeauty {
namespace predictor {

class ModelPredictor {
public:
    ModelPredictor() = default;
    ~ModelPredictor();
    ModelPredictor(const ModelPredictor&) = delete;
    ModelPredictor& operator=(const ModelPredictor&) = delete;

    // 0; -5 package or network not usable; -101 entry missing; -108 run
    // object not allocated.
    int InitFromBuf(const char* buffer, int length, const std::string& key, const std::vector<std::string>& inputs,
                    const std::vector<std::string>& outputs, int bits, const std::vector<int>& means);
    // 0; -105 when the crop does not fit or the run fails.
    int Predict(const cv::Mat& bgrCrop);
    // The values of the output blob scaled by its fraction bits; -105 when
    // fewer than `count` values are there.
    int GetOutput(float* out, int count);
    brevalto::LayerOutput Blob(const std::string& name);

private:
    brevalto::Thrustor* m_net = nullptr;
    std::vector<std::string> m_input_names;
    std::vector<std::string> m_output_names;
    int m_bits = 16;
    std::vector<int> m_means;
    bool m_ready = false;
};

}  // namespace predictor
}  // namespace facepartbeauty
}  // namespace vorpa
