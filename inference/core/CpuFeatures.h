#pragma once
// Choice between the portable and the vector forms of hot kernels.
//
// A hot kernel has a portable C++ form and an AVX2+FMA(+F16C) form built in a
// file of its own (suffix _avx2.cpp) with those extensions.  The kernel's
// file picks the vector form once at load, in a namespace-scope pointer that
// is null until then (so a call before load-time initialisation takes the
// portable form):
//
//     const KernelFn kFast = CpuHasAvx2Fma() ? KernelAvx2 : nullptr;
//     void Kernel(...) { pickKernel(kFast, KernelPortable)(...); }
//
// ForcePortableKernels lets tests run the portable forms on any machine.
namespace brevalto {

// True when the processor has AVX2, FMA and F16C and the library was built
// with the vector forms.
bool CpuHasAvx2Fma();

// Test hook: while set, every kernel takes its portable form.
void ForcePortableKernels(bool force);
bool PortableKernelsForced();

template <class Fn>
inline Fn pickKernel(Fn fast, Fn portable) {
    return (fast && !PortableKernelsForced()) ? fast : portable;
}

}  // namespace brevalto
