#pragma once
// Turns a TFLite model into the inference engine's network description text
// and weight buffer, or into a facade model container.
//
// Operators map to engine type words one to one where the engine has the
// same operation; two constructs of common models are mapped onto other
// layers that give the same values (a PAD on the channel axis becomes a 1x1
// convolution that copies the kept channels and gives zeros for the added
// ones; the "Convolution2DTransposeBias" custom operator becomes a
// "ConvTranspose2d" line).  Anything else without a counterpart (operator,
// option, element type, broadcast) stops the conversion with a message
// naming it.
#include <cstdint>
#include <string>
#include <vector>

namespace nnconvert {

struct TfliteModel;

// The padding of one spatial axis of a convolution or pooling window.
struct AxisPadding {
    int32_t before = 0;
    int32_t after = 0;
    int32_t out = 0;  // output extent
};
// SAME: out = ceil(in / stride), the missing rows split with the smaller
// half before; VALID: no padding.  False for an extent that leaves no output.
bool WindowPadding(int32_t in, int32_t kernel, int32_t stride, int32_t dilation, int8_t padding, AxisPadding& out);

// Engine extents of a tensor: rank 4 is n h w c; rank 3 [a, b, c] is
// a b 1 c; rank 2 [a, b] is a 1 1 b; rank 1 [a] is 1 1 1 a.
struct Shape4 {
    int32_t n = 1, h = 1, w = 1, c = 1;
    bool operator==(const Shape4& o) const { return n == o.n && h == o.h && w == o.w && c == o.c; }
    int64_t count() const { return int64_t{n} * h * w * c; }
    std::string text() const;
};

// The engine input in the form a vision module writes it: int8 or int16
// integers (the pixel minus the module's mean, the blob stating `fraction`)
// or floats.  Integer inputs pass through a cast to float.  The model wants
// scale * q + offset of each input value q, in RGB; both the scale and the
// offset go into the first convolution's weights and biases, and the colour
// order into the order of its input channels.  Because the offset becomes a
// bias, pixels of the convolution's zero padding see the offset as zero:
// outputs touching the border differ from the model's there.  Only a
// convolution that alone reads the model's only input can take the fold.
struct InputAdapter {
    bool enabled = false;
    int32_t elementType = 4;  // 1 int8, 2 int16, 4 float
    int32_t fraction = 0;
    float scale = 1.0f;
    float offset = 0.0f;
    bool bgr = false;  // the module feeds BGR to a model trained on RGB
    std::string name;  // the input blob's name as the module looks it up; empty keeps the model's
};

// y = matrix * x + bias at every pixel (a 1x1 convolution): `matrix` holds
// `outputs` rows of as many values as the step's input has channels.
struct LinearStep {
    int32_t outputs = 0;
    std::vector<float> matrix;
    std::vector<float> bias;
};

// One output the converted network keeps; when any is given, every other
// output and the layers only it needs are dropped.  `name` is a model output
// or any tensor the model computes on the way (its inner maps, for example,
// before they are flattened), but not the model's input nor the padding of
// it that the input adapter folds through: those blobs hold the module's
// values.  Steps in order: the channels `gather` lists
// (in that order, repeats allowed; empty keeps all), a sigmoid, the natural
// logarithms of the channels `logChannels` lists appended after all
// channels (values below the smallest normal float count as that value, so
// no channel turns into -inf or NaN), the `linear` steps, a bilinear resize
// back to the network's input size (needs an input resize), a cast to int8
// or int16 whose integers hold value * 2^fraction (truncated toward zero,
// saturated to the type).  The result is named `rename`, or keeps the
// model's name.
struct OutputAdapter {
    std::string name;
    std::string rename;
    std::vector<int32_t> gather;
    bool sigmoid = false;
    std::vector<int32_t> logChannels;
    std::vector<LinearStep> linear;
    bool resizeToInput = false;
    int32_t castType = 4;  // 1 int8, 2 int16, 4 float (no cast)
    int32_t fraction = 0;
};

struct ConvertOptions {
    // Weights as IEEE half floats (the text then starts with an "E" line);
    // otherwise float32 with no encoding line.  Transposed-convolution biases
    // stay float32 either way: that layer reads them raw.
    bool halfWeights = false;
    // The weight byte count follows the weights and is the count line's
    // check value.  A container whose weights the facade widens from half
    // floats cannot keep it: the facade's widening only spares a trailer of
    // texts whose first line it reads differently.
    bool checkValue = true;
    InputAdapter input;
    std::vector<OutputAdapter> outputs;
    // The network's input extent when it differs from the model's: a
    // bilinear resize (half-pixel centres) brings the input to the model's
    // size first.  0 keeps the model's extent.  Only for a model of one input.
    int32_t inputHeight = 0, inputWidth = 0;
    // Outputs of fixed values (1 x 1 x 1 x values), listed after the kept
    // ones.  They hang off the input so that the network still computes them.
    // A cast type of 1 or 2 stores them as int8 or int16 holding
    // value * 2^fraction, as an output's cast does.
    struct Constant {
        std::string name;
        std::vector<float> values;
        int32_t castType = 4;
        int32_t fraction = 0;
    };
    std::vector<Constant> constants;
};

struct ConvertedNet {
    std::string text;
    std::vector<uint8_t> weights;
    std::vector<std::string> inputNames;
    std::vector<Shape4> inputShapes;
    std::vector<std::string> outputNames;  // in the model's output order
    std::vector<Shape4> outputShapes;
    std::vector<int32_t> inputTypes;   // engine element types: 1 int8, 2 int16, 4 float
    std::vector<int32_t> outputTypes;
    int layerCount = 0;  // computing layers (input lines not counted)
    bool checkValue = false;  // the weights end with the check value
};

bool ConvertTflite(const TfliteModel& model, const ConvertOptions& options, ConvertedNet& out, std::string& error);

// Builds the converted network through the engine's sized CreateNet and
// checks that every input and output has the model's extents.
bool VerifyConverted(const ConvertedNet& net, std::string& error);

// A facade container of a float conversion; halfInContainer stores the
// weights as half floats behind the text's fp16 marker (the facade widens
// them back when it reads the container) and needs a conversion without
// check value.
bool WriteConvertedContainer(const ConvertedNet& floatNet, bool halfInContainer, std::vector<uint8_t>& out,
                             std::string& error);

}  // namespace nnconvert
