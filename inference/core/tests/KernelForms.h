#pragma once
// Runs a kernel test under each form the machine offers: the portable form
// always, the vector form when the processor has it.
#include <gtest/gtest.h>

#include <string>

#include "inference/core/CpuFeatures.h"

namespace brevalto::testing {

enum class KernelForm { kPortable, kVector };

inline std::string KernelFormName(const ::testing::TestParamInfo<KernelForm>& info) {
    return info.param == KernelForm::kPortable ? "Portable" : "Vector";
}

// Fixture base: forces the portable forms for kPortable, skips kVector on
// processors without the extensions.
class KernelFormTest : public ::testing::TestWithParam<KernelForm> {
protected:
    void SetUp() override {
        if (GetParam() == KernelForm::kVector && !CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA/F16C";
        ForcePortableKernels(GetParam() == KernelForm::kPortable);
    }
    void TearDown() override { ForcePortableKernels(false); }
};

#define CALV_KERNEL_FORMS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Forms, Suite,                                                                    \
                             ::testing::Values(::brevalto::testing::KernelForm::kPortable,                    \
                                               ::brevalto::testing::KernelForm::kVector),                     \
                             ::brevalto::testing::KernelFormName)

}  // namespace brevalto::testing
