#include "inference/cpu/conv/GemmDriver.h"

namespace brevalto {

template class ThreadBodyConvGemm<float, float>;
template class ThreadBodyConvGemm<short, int>;
template class ThreadBodyConvGemm<signed char, int>;

template void gemm_forward_mt<float, float>(const GemmKernel<float, float>&, const float*, float*, const float*,
                                            const float*, int, int, int, int, int, int, int, int, const Net*);
template void gemm_forward_mt<short, int>(const GemmKernel<short, int>&, const short*, short*, const short*,
                                          const int*, int, int, int, int, int, int, int, int, const Net*);
template void gemm_forward_mt<signed char, int>(const GemmKernel<signed char, int>&, const signed char*,
                                                signed char*, const signed char*, const int*, int, int, int, int, int,
                                                int, int, int, const Net*);

}  // namespace brevalto
