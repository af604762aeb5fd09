#include "vision/modules/facegan/tests/GanTestNets.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorpa {
namespace facegan {
namespace testnets {

namespace {

template <class T>
void Append(std::string& out, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.append(bytes, sizeof(T));
}

// A 1 x 1 convolution of the 64 x 128 x 3 16-bit input: output channel c < 3
// reads channel c with `weight`, further channels read nothing; biases at the
// fraction bits.  The engine keeps 16-bit values within 12 bits, so weights,
// biases and outputs share `fl` fraction bits chosen to keep outputs inside.
void Conv(std::string& weights, int outputs, float weight, const float* biases, int fl) {
    for (int o = 0; o < outputs; ++o)
        for (int c = 0; c < 3; ++c)
            Append(weights, static_cast<int16_t>(o == c ? std::lround(std::ldexp(weight, fl)) : 0));
    for (int o = 0; o < outputs; ++o) Append(weights, static_cast<int32_t>(std::lround(std::ldexp(biases[o], fl))));
}

}  // namespace

testing::TestNet Generator4(const std::string& output, float gain, float alpha) {
    testing::TestNet net;
    net.config = "1 2\nDataV2 data 1 64 128 3 2 0 0\n"
                 "Convolution half 4 1 1 1 1 0 0 1 0 2 11 4 11 2 11 data half\n"
                 "Eltwise " + output + " half half " + output + " 4 0 0\n";
    const float biases[4] = {0, 0, 0, alpha / 2};
    Conv(net.weight, 4, gain / 256.0f, biases, 11);
    net.inputs = {"data"};
    net.outputs = {output};
    net.bit_width = 16;
    return net;
}

testing::TestNet Generator3(const std::string& output, float gain) {
    testing::TestNet net;
    net.config = "1 1\nDataV2 data 1 64 128 3 2 0 0\n"
                 "Convolution " + output + " 3 1 1 1 1 0 0 1 0 2 10 4 10 2 10 data " + output + "\n";
    const float biases[3] = {0, 0, 0};
    Conv(net.weight, 3, gain / 128.0f, biases, 10);
    net.inputs = {"data"};
    net.outputs = {output};
    net.bit_width = 16;
    return net;
}

testing::TestNet Classifier(float p0, float p1, float p2) {
    return testing::TestNetBuilder(testing::NetForm::kInt8, 112, 112, 3)
        .GlobalPool("pool", "data")
        .Constant("prob_double", "pool", {p0, p1, p2})
        .Build({"prob_double"});
}

double Generated4(int source, float gain) {
    const double half = std::ldexp(double(std::lround(std::ldexp(gain / 256.0f, 11))) * (source - 128), -11);
    return 2.0 * half * 127.0 + 127.0;
}

}  // namespace testnets
}  // namespace facegan
}  // namespace vorpa
