#pragma once
// Plain records shared by the foot module's network components and handler.

#include <string>
#include <vector>

namespace vorpa {
namespace module {
namespace foot {

// One image point; the key-point network gives every point it returns score 1.
struct Joint2d {
    float x = 0.0f;
    float y = 0.0f;
    float score = 0.0f;
};

// One 3D vector.
struct Joint3d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Which component a load call fills; other values are refused by the handler.
enum FootModelType {
    FOOT_MODEL_KPS2D = 1,
    FOOT_MODEL_DETECTOR = 3,
    FOOT_MODEL_LR = 5,
    FOOT_MODEL_LEGSEG = 6,
};

// Description of one network: its input size and numeric form, blob names and
// the package entry it is read from.
struct Parameter {
    int reserved = 1;
    int input_width = 128;
    int input_height = 224;
    int mean = 128;
    int bits = 8;
    std::vector<std::string> input_names{"data"};
    std::vector<std::string> output_names{"nn_3"};
    std::string model_name = "base";
    std::string config_key = "config";
    std::string weight_key = "weight";

    Parameter() = default;
    Parameter(int width, int height, int bitWidth, std::vector<std::string> inputs, std::vector<std::string> outputs,
              std::string modelName)
        : input_width(width),
          input_height(height),
          bits(bitWidth),
          input_names(std::move(inputs)),
          output_names(std::move(outputs)),
          model_name(std::move(modelName)) {}
    Parameter(const Parameter&) = default;
    Parameter& operator=(const Parameter&) = default;
    Parameter& operator=(Parameter&&) = default;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
