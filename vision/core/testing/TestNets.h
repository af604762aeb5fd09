#pragma once
// Small networks with known answers for module tests: built as description
// text and weight bytes in any of the three numeric forms, run through a
// Predictor, and packed into a model package under a module's key.
//
// The pieces:
//   - Shift: a (2r+1) x (2r+1) convolution, padded to keep the size, with one
//     non-zero tap per output channel: out(y, x, o) = gain * in(y + dy, x + dx,
//     channel).  One bright dot at (py, px) puts channel o's peak at
//     (py - dy, px - dx); dy = dx = 0 with gain 1 passes the input through.
//   - Pool: max pooling by `stride` (kernel = stride), so a map comes out at
//     that stride.
//   - Constant: a bias-only inner product: N values whatever the input
//     (behind GlobalPool, whatever the input size too).
//
// Fixed-point forms use an input fraction length of 0 (the Predictor writes
// byte - mean as an integer), shift weights of 6 fraction bits, and keep the
// fraction length through shifts and pools; a constant head picks the largest
// fraction length (up to 12) at which its values fit.  Read the fraction from
// the output view.
#include <map>
#include <string>
#include <vector>

#include "tools/vpack/PackageWriter.h"

namespace vorpa {
namespace testing {

enum class NetForm { kInt8 = 8, kInt16 = 16, kFloat = 32 };

struct Tap {
    int channel = 0;  // input channel read
    int dy = 0;
    int dx = 0;
    float gain = 1.0f;
};

struct TestNet {
    std::string config;
    std::string weight;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    int bit_width = 32;
};

class TestNetBuilder {
public:
    // The input blob `input` of h x w x c elements.
    TestNetBuilder(NetForm form, int h, int w, int c, const std::string& input = "data");

    TestNetBuilder& Shift(const std::string& name, const std::string& bottom, const std::vector<Tap>& taps,
                          int radius, bool relu = false);
    TestNetBuilder& Pool(const std::string& name, const std::string& bottom, int stride);
    // Max over the whole map into 1 x 1, whatever the input size (a window
    // larger than any input), so heads behind it keep their size when the
    // network is reshaped.
    TestNetBuilder& GlobalPool(const std::string& name, const std::string& bottom);
    TestNetBuilder& Constant(const std::string& name, const std::string& bottom, const std::vector<float>& values);
    // A fully connected layer: out[j] = bias[j] + sum_i weights[j K + i] in[i]
    // over the K values of `bottom` in memory order.  Fixed-point forms hold
    // the weights at `weight_fl` fraction bits and keep the whole sum's
    // fraction length in the output, so sums of representable values are
    // exact as long as they fit the output (the engine keeps 16-bit sums
    // within +-2047, so |value| x 2^weight_fl must stay below that).
    TestNetBuilder& InnerProduct(const std::string& name, const std::string& bottom, const std::vector<float>& weights,
                                 const std::vector<float>& bias, int weight_fl = 6);

    // The network with these blobs kept readable.
    TestNet Build(const std::vector<std::string>& outputs) const;

private:
    struct Shape {
        int h, w, c, fl;
    };
    const Shape& ShapeOf(const std::string& name) const;
    std::string TypeWord() const;

    NetForm m_form;
    std::string m_input;
    std::string m_input_line;
    std::vector<std::string> m_lines;
    std::string m_weight;
    std::map<std::string, Shape> m_shapes;
};

// What one anchor of a single-shot detector level answers: a face or not,
// and its box deltas (centre shift in anchor sizes, log size ratio).
struct SsdAnchorAnswer {
    bool face = false;
    float dx = 0, dy = 0, dw = 0, dh = 0;
};

// A single-shot detector of constant answers: for each level name L the
// blobs "rpn_bbox_pred/L" and "rpn_cls_score/L" are 1 x 1 maps (behind a
// global pool, so any input size) holding that level's anchors in the
// classic channel order: scores background for every anchor, then face
// (logits -1 and 1 for a face, 1 and -1 otherwise); boxes the dx of every
// anchor, then dy, dw and dh.  With every cell at the origin, a face anchor
// of size (aw, ah) gives the box centred at (dx aw, dy ah), e^dw aw by
// e^dh ah, in network input pixels.
TestNet ConstantSsdNet(NetForm form, int side, const std::vector<std::string>& levels,
                       const std::vector<std::vector<SsdAnchorAnswer>>& answers);

// A model of the package under `name`, with the net's text and weights.
vpack::ModelSpec ModelOf(const std::string& name, const TestNet& net);

// The package bytes holding `models` (and integer settings) for a key-table
// row; empty when writing fails.
std::string PackNets(const std::vector<vpack::ModelSpec>& models, const std::string& keyRow,
                     const std::vector<std::pair<std::string, int>>& ints = {},
                     const std::vector<std::pair<std::string, float>>& floats = {});

}  // namespace testing
}  // namespace vorpa
