#pragma once
// Deterministic eye GAN networks for the module tests.
//
//  - Generator4: 16-bit input, a 1 x 1 convolution to half the output and a
//    float sum of it with itself, so every pixel's four floats are
//    (gain (c - 128) / 128 for c in R, G, B; alpha): the generated colour is
//    linear in the input and alpha is constant.
//  - Generator3: 16-bit output with 10 fraction bits holding
//    gain (c - 128) / 128; gain 1 passes the band through the module's shift.
//  - Classifier: a constant "prob_double" (p0, p1, p2) over a 112 x 112 x 3
//    int8 input.

#include <string>

#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace facegan {
namespace testnets {

testing::TestNet Generator4(const std::string& output, float gain, float alpha);
testing::TestNet Generator3(const std::string& output, float gain);
testing::TestNet Classifier(float p0, float p1, float p2);

// The reference of Generator4 for one source byte.
double Generated4(int source, float gain);

}  // namespace testnets
}  // namespace facegan
}  // namespace vorpa
