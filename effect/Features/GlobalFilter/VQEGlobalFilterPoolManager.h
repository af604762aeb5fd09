#pragma once
// Two colour filters of different kinds side by side in one shader: the pair
// code is left kind x 1000 + right kind (1002, 1003, 2001, 2003, 3001, 3002).
// The pair filter has no active area: every pixel is filtered.  Any other
// code draws the frame unchanged.
//
// The shader text depends on the code while the program's cache name does
// not, so the filter drops any cached program of its name before building
// its own.

#include "effect/Features/GlobalFilter/VQEGlobalFilterBase.h"

namespace VQE {

class VQEGlobalFilterPoolManager : public VQEGlobalFilterBase {
public:
    explicit VQEGlobalFilterPoolManager(int pairCode);
    const char* getClassName() const override { return "VQEGlobalFilterPoolManager"; }

    using VQEImageProcessFilter::initialize;
    void initialize() override;
    void loadResource() override {}

    int getPairCode() const { return m_pairCode; }

protected:
    bool sideReadsImage(bool left) const override;

private:
    int m_pairCode;
};

}  // namespace VQE
