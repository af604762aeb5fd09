#pragma once
// The threaded GEMM driver every GEMM strategy runs its kernel through.
//
// A GEMM kernel computes rows of out = act(in * W + bias) for a packed W:
// (first input row, first output row, packed weights, bias, requantisation
// shift, activation code, rows M, depth K, output channels N, input, weight
// and output fraction lengths).  Rows are contiguous: input row m starts
// m * K elements in, output row m at m * N.  Rows are independent, so any
// split of [0, M) gives the same output.
//
// The driver splits the rows over the network's workers only when the
// product's multiply-adds pay for them (ParallelForWork: one contiguous
// block of rows per worker, none for small products, which run on the
// calling thread in one kernel call); it returns when every row is done.  Instances: (float, float), (short, int), (signed char, int).
#include <cstdint>
#include <functional>

#include "inference/core/ParallelFor.h"

namespace brevalto {

class Net;

template <class T, class Acc>
using GemmKernel = std::function<void(const T* in, T* out, const T* weights, const Acc* bias, int shift, int relu,
                                      int M, int K, int N, int fl_in, int fl_weight, int fl_out)>;

template <class T, class Acc>
class ThreadBodyConvGemm : public ThreadLoopBody {
public:
    ThreadBodyConvGemm(const GemmKernel<T, Acc>& kernel, const T* in, T* out, const T* weights, const Acc* bias,
                       int shift, int relu, int K, int N, int fl_in, int fl_weight, int fl_out)
        : in_(in), out_(out), weights_(weights), bias_(bias), relu_(relu), N_(N), K_(K), shift_(shift),
          fl_in_(fl_in), fl_weight_(fl_weight), fl_out_(fl_out), kernel_(kernel) {}

    void operator()(const Range& range) const override {
        kernel_(in_ + int64_t{range.start} * K_, out_ + int64_t{range.start} * N_, weights_, bias_, shift_, relu_,
                range.end - range.start, K_, N_, fl_in_, fl_weight_, fl_out_);
    }

private:
    const T* in_;
    T* out_;
    const T* weights_;
    const Acc* bias_;
    int relu_, N_, K_, shift_, fl_in_, fl_weight_, fl_out_;
    // Held by reference: the body lives only for one parallel loop, inside
    // the call that owns the kernel, and copying a kernel whose captures do
    // not fit the function object's small buffer would allocate every forward.
    const GemmKernel<T, Acc>& kernel_;
};

template <class T, class Acc>
void gemm_forward_mt(const GemmKernel<T, Acc>& kernel, const T* in, T* out, const T* weights, const Acc* bias,
                     int shift, int relu, int M, int K, int N, int fl_in, int fl_weight, int fl_out, const Net* net) {
    const ThreadBodyConvGemm<T, Acc> body(kernel, in, out, weights, bias, shift, relu, K, N, fl_in, fl_weight, fl_out);
    ParallelForWork(net, body, Range(0, M), static_cast<double>(M) * K * N);
}

extern template void gemm_forward_mt<float, float>(const GemmKernel<float, float>&, const float*, float*,
                                                   const float*, const float*, int, int, int, int, int, int, int, int,
                                                   const Net*);
extern template void gemm_forward_mt<short, int>(const GemmKernel<short, int>&, const short*, short*, const short*,
                                                 const int*, int, int, int, int, int, int, int, int, const Net*);
extern template void gemm_forward_mt<signed char, int>(const GemmKernel<signed char, int>&, const signed char*,
                                                       signed char*, const signed char*, const int*, int, int, int,
                                                       int, int, int, int, int, const Net*);

}  // namespace brevalto
