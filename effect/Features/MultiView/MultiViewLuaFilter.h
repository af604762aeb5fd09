#pragma once
// The multi-view filter packages drive from their scripts: it records the
// grid layout of the first draw, lets a script change the grid's columns
// and rows, and restores the first layout when switched on again.

#include <memory>

#include "effect/Features/MultiView/MultiViewFilter.h"

namespace VQE {

struct vqe_mix_colrow_st;

class MultiViewLuaFilter : public MultiViewFilter {
public:
    MultiViewLuaFilter();
    ~MultiViewLuaFilter() override;

    const char* getClassName() const override { return "MultiViewLuaFilter"; }
    // Binds the class in the script module (once; later calls find it bound).
    static void registerScriptClass();
    bool draw(VRC::CBundle& bundle) override;
    void active(bool on) override;

    // A copy of the grid record with the new counts becomes the layout's record.
    void setColRow(int columns, int rows);
    void setMixViewPort(const VRC::Viewport&) {}
    void setTargetTextureSize(int, int) {}
    // Records the grid layout once (the viewport is not used).
    void initialize(const VRC::Viewport& viewport);
    bool handleTimerEvent() { return true; }

    int lastAction = 0;  // kept for scripts
    bool isInit = false;
    std::unique_ptr<vqe_mix_colrow_st> oldParam;
    VRC::Viewport oldViewPort;

private:
    // The mix protocol as a grid layout with a grid record, or null.
    class MixFilterColRow* gridLayout() const;
};

}  // namespace VQE
