#pragma once
// Base of the foot networks that run through a Predictor: the parameter it
// was built from (overridable by the package's "<model>_input_w",
// "<model>_input_h" and "<model>_bits" settings), its runner and loaded flag.

#include <memory>
#include <string>
#include <vector>

#include "vision/modules/foot/src/FootTypes.h"

namespace cv {
class Mat;
}

namespace vorpa {
namespace private_utils {
namespace predict {
class Predictor;
}
}  // namespace private_utils

namespace module {
namespace foot {

class FootBaseModel {
public:
    explicit FootBaseModel(const Parameter& param);
    virtual ~FootBaseModel();
    FootBaseModel(const FootBaseModel&) = delete;
    FootBaseModel& operator=(const FootBaseModel&) = delete;

    int LoadModelFromBuff(FootModelType type, const unsigned char* data, int size);
    int LoadModel(FootModelType type, const char* path);
    // Runs the network on `image` (reshaped to its size) and copies the first
    // output as floats.  -105 without a runner or output, -109 when the
    // reshape fails, the runner's code when the run fails.
    int runNet(const cv::Mat& image, std::string name, std::vector<float>& out);

    bool loaded() const { return m_loaded; }
    int inputWidth() const { return m_input_width; }
    int inputHeight() const { return m_input_height; }
    int bits() const { return m_bits; }

protected:
    bool m_loaded = false;
    int m_input_width;
    int m_input_height;
    int m_bits;
    int m_mean;
    std::string m_input_name;
    std::string m_output_name;
    std::string m_model_name;
    std::string m_config_key;
    std::string m_weight_key;
    std::unique_ptr<private_utils::predict::Predictor> m_predictor;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
