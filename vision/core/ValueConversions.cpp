#include "vision/core/ValueConversions.h"

#include <cstdint>

#include <opencv2/core.hpp>

#include "inference/core/CpuFeatures.h"
#include "vision/core/VisionCommon.h"
#include "vision/core/internal/ValueKernels.h"

namespace vorpa {
namespace kernels {

void SubtractMeanPortable(const unsigned char* in, signed char* out, int count, int mean) {
    // Unsigned arithmetic wraps by definition: the low byte is the result.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<signed char>(static_cast<uint8_t>(uint32_t{in[i]} - static_cast<uint32_t>(mean)));
}

void SubtractMean16Portable(const unsigned char* in, short* out, int count, int mean) {
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<short>(static_cast<uint16_t>(uint32_t{in[i]} - static_cast<uint32_t>(mean)));
}

void CvtInputAsFloatPortable(const unsigned char* in, float* out, int count, float m) {
    const float inv = 1.0f / m;
    for (int i = 0; i < count; ++i) out[i] = (static_cast<float>(in[i]) - m) * inv;
}

void CvtOutputAsUint8Portable(const float* in, unsigned char* out, int count, float s) {
    const int blocked = count / 32 * 32;
    for (int i = 0; i < blocked; ++i) out[i] = OutputBlockValue(in[i] * s + s);
    for (int i = blocked; i < count; ++i) out[i] = OutputTailValue(in[i]);
}

void ConvertInt16ToUint8Portable(const short* in, unsigned char* out, int count, int fl) {
    const int blocked = count / 32 * 32;
    for (int i = 0; i < blocked; ++i) out[i] = FixedBlockValue(in[i], fl);
    for (int i = blocked; i < count; ++i) out[i] = FixedTailValue(in[i], fl);
}

void ConvertInt8ToUint8Portable(const signed char* in, unsigned char* out, int count, int fl) {
    const int blocked = count / 32 * 32;
    for (int i = 0; i < blocked; ++i) out[i] = FixedBlockValue(in[i], fl);
    for (int i = blocked; i < count; ++i) out[i] = FixedTailValue(in[i], fl);
}

}  // namespace kernels

namespace {

using brevalto::pickKernel;

#ifdef CALV_X86_KERNELS
const bool kAvx2 = brevalto::CpuHasAvx2Fma();
#define CALV_FAST(fn) (kAvx2 ? &kernels::fn##Avx2 : nullptr)
#else
#define CALV_FAST(fn) nullptr
#endif

using SubFn = void (*)(const unsigned char*, signed char*, int, int);
using Sub16Fn = void (*)(const unsigned char*, short*, int, int);
using InFloatFn = void (*)(const unsigned char*, float*, int, float);
using OutFn = void (*)(const float*, unsigned char*, int, float);
using Fixed16Fn = void (*)(const short*, unsigned char*, int, int);
using Fixed8Fn = void (*)(const signed char*, unsigned char*, int, int);

const SubFn kSubtractMeanFast = CALV_FAST(SubtractMean);
const Sub16Fn kSubtractMean16Fast = CALV_FAST(SubtractMean16);
const InFloatFn kCvtInputAsFloatFast = CALV_FAST(CvtInputAsFloat);
const OutFn kCvtOutputAsUint8Fast = CALV_FAST(CvtOutputAsUint8);
const Fixed16Fn kConvertInt16ToUint8Fast = CALV_FAST(ConvertInt16ToUint8);
const Fixed8Fn kConvertInt8ToUint8Fast = CALV_FAST(ConvertInt8ToUint8);

#undef CALV_FAST

// Row by row over an 8-bit image, writing packed rows.
template <class T, class Fn>
void OverImageRows(const cv::Mat& image, T* out, int mean, Fn fn, const char* what) {
    if (image.empty()) return;
    if (image.depth() != CV_8U) {
        VorpaLog("%s: the image is not 8-bit (depth %d)\n", what, image.depth());
        return;
    }
    const int row = image.cols * image.channels();
    if (image.isContinuous()) {
        fn(image.ptr<unsigned char>(0), out, row * image.rows, mean);
        return;
    }
    for (int y = 0; y < image.rows; ++y) fn(image.ptr<unsigned char>(y), out + static_cast<int64_t>(y) * row, row, mean);
}

}  // namespace

void SubtractMean(const unsigned char* in, signed char* out, int count, int mean) {
    if (count <= 0) return;
    pickKernel(kSubtractMeanFast, &kernels::SubtractMeanPortable)(in, out, count, mean);
}

void SubtractMean(const cv::Mat& image, signed char* out, int mean) {
    OverImageRows(image, out, mean,
                  [](const unsigned char* in, signed char* o, int n, int m) { SubtractMean(in, o, n, m); },
                  "SubtractMean");
}

void SubtractMean16(const unsigned char* in, short* out, int count, int mean) {
    if (count <= 0) return;
    pickKernel(kSubtractMean16Fast, &kernels::SubtractMean16Portable)(in, out, count, mean);
}

void SubtractMean16(const cv::Mat& image, short* out, int mean) {
    OverImageRows(image, out, mean,
                  [](const unsigned char* in, short* o, int n, int m) { SubtractMean16(in, o, n, m); },
                  "SubtractMean16");
}

void CvtInputAsFloat(const unsigned char* in, float* out, int count, float m) {
    if (count <= 0) return;
    pickKernel(kCvtInputAsFloatFast, &kernels::CvtInputAsFloatPortable)(in, out, count, m);
}

int CvtOutputAsUint8(const float* in, unsigned char* out, int count, float s) {
    if (count > 0) pickKernel(kCvtOutputAsUint8Fast, &kernels::CvtOutputAsUint8Portable)(in, out, count, s);
    return 0;
}

float ConvertInt16ToUint8(const short* in, unsigned char* out, int count, int fl) {
    if (count > 0) pickKernel(kConvertInt16ToUint8Fast, &kernels::ConvertInt16ToUint8Portable)(in, out, count, fl);
    return std::ldexp(1.0f, -fl);
}

float ConvertInt8ToUint8(const signed char* in, unsigned char* out, int count, int fl) {
    if (count > 0) pickKernel(kConvertInt8ToUint8Fast, &kernels::ConvertInt8ToUint8Portable)(in, out, count, fl);
    return std::ldexp(1.0f, -fl);
}

}  // namespace vorpa
