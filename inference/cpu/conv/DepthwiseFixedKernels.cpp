#include "inference/cpu/conv/DepthwiseFixedKernels.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/conv/internal/DepthwiseFixedRoutines.h"

namespace brevalto {

namespace kernels {

namespace {

template <class T>
void RowsPortable(const DepthwiseGeometry& g, const T* input, T* output, const T* weights, const int* bias,
                  int row_begin, int row_end) {
    const int32_t lo = sizeof(T) == 1 ? -128 : -2047, hi = sizeof(T) == 1 ? 127 : 2047;
    const int C = g.channels;
    std::vector<int64_t> acc(C);
    for (int y = row_begin; y < row_end; ++y)
        for (int x = 0; x < g.out_w; ++x) {
            for (int c = 0; c < C; ++c) acc[c] = 0;
            for (int ky = 0; ky < g.kernel_h; ++ky) {
                const int iy = y * g.stride_h - g.pad_top + ky * g.dilation_h;
                if (iy < 0 || iy >= g.in_h) continue;
                for (int kx = 0; kx < g.kernel_w; ++kx) {
                    const int ix = x * g.stride_w - g.pad_left + kx * g.dilation_w;
                    if (ix < 0 || ix >= g.in_w) continue;
                    const T* in = input + (int64_t{iy} * g.in_w + ix) * C;
                    const T* w = weights + int64_t{ky * g.kernel_w + kx} * C;
                    for (int c = 0; c < C; ++c) acc[c] += int32_t{in[c]} * w[c];
                }
            }
            T* out = output + (int64_t{y} * g.out_w + x) * C;
            for (int c = 0; c < C; ++c)
                out[c] = static_cast<T>(fixed::Requantise(fixed::Add32(fixed::Wrap32(acc[c]), bias[c]), g.shift,
                                                          g.relu != 0 ? 1 : 0, 0, false, lo, hi));
        }
}

}  // namespace

void DepthwiseInt16RowsPortable(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, int row_begin, int row_end) {
    RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}

void DepthwiseInt8RowsPortable(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                               const signed char* weights, const int* bias, int row_begin, int row_end) {
    RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}

namespace {

std::atomic<uint64_t> g_worker_dispatches{0};

// The bodies that carry a kernel's rows to the workers, one per element type.
class ThreadLoopInt16 : public ThreadLoopBody {
public:
    explicit ThreadLoopInt16(const DepthwiseRowJob& job) : job_(job) {}
    void operator()(const Range& r) const override { job_.rows(r.start, r.end); }

private:
    const DepthwiseRowJob& job_;
};

class ThreadLoopInt8 : public ThreadLoopBody {
public:
    explicit ThreadLoopInt8(const DepthwiseRowJob& job) : job_(job) {}
    void operator()(const Range& r) const override { job_.rows(r.start, r.end); }

private:
    const DepthwiseRowJob& job_;
};

}  // namespace

void RunDepthwiseRows(const Net* net, bool workers, bool int8, int begin, int end, const DepthwiseRowJob& job) {
    if (begin >= end) return;
    if (!workers) {
        job.rows(begin, end);
        return;
    }
    g_worker_dispatches.fetch_add(1, std::memory_order_relaxed);
    if (int8)
        ThreadFor(net, ThreadLoopInt8(job), Range(begin, end));
    else
        ThreadFor(net, ThreadLoopInt16(job), Range(begin, end));
}

const DepthwiseInt16Set& DepthwiseInt16Portable() {
    static const DepthwiseInt16Set set = DepthwiseRoutines<PortableLanes>::Int16();
    return set;
}
const DepthwiseInt8Set& DepthwiseInt8Portable() {
    static const DepthwiseInt8Set set = DepthwiseRoutines<PortableLanes>::Int8();
    return set;
}

#if !defined(CALV_X86_KERNELS)
const DepthwiseInt16Set& DepthwiseInt16Avx2() { return DepthwiseInt16Portable(); }
const DepthwiseInt8Set& DepthwiseInt8Avx2() { return DepthwiseInt8Portable(); }
void DepthwiseInt16RowsAvx2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                            const int* bias, int row_begin, int row_end) {
    DepthwiseInt16RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}
void DepthwiseInt8RowsAvx2(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                           const signed char* weights, const int* bias, int row_begin, int row_end) {
    DepthwiseInt8RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}
#endif

}  // namespace kernels

namespace {

using RowsFn = void (*)(const DepthwiseGeometry&, const short*, short*, const short*, const int*, int, int);
using Rows8Fn = void (*)(const DepthwiseGeometry&, const signed char*, signed char*, const signed char*, const int*,
                         int, int);
#if defined(CALV_X86_KERNELS)
const RowsFn kFast = CpuHasAvx2Fma() ? &kernels::DepthwiseInt16RowsAvx2 : nullptr;
const Rows8Fn kFast8 = CpuHasAvx2Fma() ? &kernels::DepthwiseInt8RowsAvx2 : nullptr;
const kernels::DepthwiseInt16Set* const kSet16 = CpuHasAvx2Fma() ? &kernels::DepthwiseInt16Avx2() : nullptr;
const kernels::DepthwiseInt8Set* const kSet8 = CpuHasAvx2Fma() ? &kernels::DepthwiseInt8Avx2() : nullptr;
#else
const RowsFn kFast = nullptr;
const Rows8Fn kFast8 = nullptr;
const kernels::DepthwiseInt16Set* const kSet16 = nullptr;
const kernels::DepthwiseInt8Set* const kSet8 = nullptr;
#endif

const kernels::DepthwiseInt16Set& Set16() { return *pickKernel(kSet16, &kernels::DepthwiseInt16Portable()); }
const kernels::DepthwiseInt8Set& Set8() { return *pickKernel(kSet8, &kernels::DepthwiseInt8Portable()); }

}  // namespace

void depthwise_int16_rows(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                          const int* bias, int row_begin, int row_end) {
    pickKernel(kFast, &kernels::DepthwiseInt16RowsPortable)(g, input, output, weights, bias, row_begin, row_end);
}

void depthwise_int8_rows(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                         const signed char* weights, const int* bias, int row_begin, int row_end) {
    pickKernel(kFast8, &kernels::DepthwiseInt8RowsPortable)(g, input, output, weights, bias, row_begin, row_end);
}

void forward_int16_neon_8x_v3(const DepthwiseGeometry& g, const short* input, short* output, const short* packed,
                              const int* bias, const Net* net) {
    Set16().v3(g, input, output, packed, bias, net);
}
void forward_int16_neon_8x_v2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                              const int* bias, const Net* net) {
    Set16().v2(g, input, output, weights, bias, net);
}
void forward_int16_neon_8x_pad0(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, const Net* net) {
    Set16().pad0(g, input, output, weights, bias, net);
}
void forward_int16_neon_8x_k7p0(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, const Net* net) {
    Set16().k7p0(g, input, output, weights, bias, net);
}
void forward_int16_neon_8x_k4p0(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, const Net* net) {
    Set16().k4p0(g, input, output, weights, bias, net);
}
void forward_int16_c4x_overflow(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, const Net* net) {
    Set16().c4x_overflow(g, input, output, weights, bias, net);
}
void forward_int16_line(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                        const int* bias, int row, int col_begin, int col_end) {
    Set16().line(g, input, output, weights, bias, row, col_begin, col_end);
}
void forward_int16_c(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                     const int* bias, const Net*) {
    depthwise_int16_rows(g, input, output, weights, bias, 0, g.out_h);
}

void forward_int8_neon_16x(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                           const signed char* weights, const int* bias, const Net* net) {
    Set8().neon_16x(g, input, output, weights, bias, net);
}
void forward_int8_neon_c8(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                          const signed char* weights, const int* bias, const Net* net) {
    Set8().c8(g, input, output, weights, bias, net);
}
void forward_int8_neon_c8x_p1(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                              const signed char* weights, const int* bias, const Net* net) {
    Set8().c8x_p1(g, input, output, weights, bias, net);
}
void forward_int8_neon_16x_no_pad(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                                  const signed char* weights, const int* bias, const Net* net) {
    Set8().no_pad_16x(g, input, output, weights, bias, net);
}
void forward_int8_neon_c8x_p0(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                              const signed char* weights, const int* bias, const Net* net) {
    Set8().c8x_p0(g, input, output, weights, bias, net);
}
void forward_int8_c4x(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                      const signed char* weights, const int* bias, const Net* net) {
    Set8().c4x(g, input, output, weights, bias, net);
}
void forward_int8_16times(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                          const signed char* weights, const int* bias, const Net* net) {
    Set8().times16(g, input, output, weights, bias, net);
}
void forward_int8_line(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                       const signed char* weights, const int* bias, int row, int col_begin, int col_end) {
    Set8().line(g, input, output, weights, bias, row, col_begin, col_end);
}
void forward_int8_c(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                    const signed char* weights, const int* bias, const Net*) {
    depthwise_int8_rows(g, input, output, weights, bias, 0, g.out_h);
}

void depthwise_int16_regions(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                             const int* bias) {
    Set16().regions(g, input, output, weights, bias, nullptr);
}
void depthwise_int8_regions(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                            const signed char* weights, const int* bias) {
    Set8().regions(g, input, output, weights, bias, nullptr);
}

DepthwiseKernel<short> depthwise_int16_kernel(const char* name) {
    static const struct {
        const char* name;
        DepthwiseKernel<short> kernel;
    } kTable[] = {{"forward_int16_neon_8x_v3", &forward_int16_neon_8x_v3},
                  {"forward_int16_neon_8x_v2", &forward_int16_neon_8x_v2},
                  {"forward_int16_neon_8x_pad0", &forward_int16_neon_8x_pad0},
                  {"forward_int16_neon_8x_k7p0", &forward_int16_neon_8x_k7p0},
                  {"forward_int16_neon_8x_k4p0", &forward_int16_neon_8x_k4p0},
                  {"forward_int16_c4x_overflow", &forward_int16_c4x_overflow},
                  {"forward_int16_c", &forward_int16_c}};
    for (const auto& k : kTable)
        if (name && std::strcmp(name, k.name) == 0) return k.kernel;
    return nullptr;
}

DepthwiseKernel<signed char> depthwise_int8_kernel(const char* name) {
    static const struct {
        const char* name;
        DepthwiseKernel<signed char> kernel;
    } kTable[] = {{"forward_int8_neon_16x", &forward_int8_neon_16x},
                  {"forward_int8_neon_c8", &forward_int8_neon_c8},
                  {"forward_int8_neon_c8x_p1", &forward_int8_neon_c8x_p1},
                  {"forward_int8_neon_16x_no_pad", &forward_int8_neon_16x_no_pad},
                  {"forward_int8_neon_c8x_p0", &forward_int8_neon_c8x_p0},
                  {"forward_int8_c4x", &forward_int8_c4x},
                  {"forward_int8_16times", &forward_int8_16times},
                  {"forward_int8_c", &forward_int8_c}};
    for (const auto& k : kTable)
        if (name && std::strcmp(name, k.name) == 0) return k.kernel;
    return nullptr;
}

uint64_t depthwise_worker_dispatches() { return kernels::g_worker_dispatches.load(std::memory_order_relaxed); }

int depthwise_int16_packed_size(int channels) { return 72 * ((channels + 7) / 8); }

void depthwise_int16_pack_v3(const short* stored, int channels, short* packed) {
    const int blocks = (channels + 7) / 8;
    for (int b = 0; b < blocks; ++b)
        for (int kx = 0; kx < 3; ++kx)
            for (int ky = 0; ky < 3; ++ky)
                for (int j = 0; j < 8; ++j) {
                    const int c = 8 * b + j;
                    packed[72 * b + (kx * 3 + ky) * 8 + j] =
                        c < channels ? stored[(ky * 3 + kx) * channels + c] : static_cast<short>(0);
                }
}

}  // namespace brevalto
