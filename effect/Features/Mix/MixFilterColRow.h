#pragma once
// "Mix_ColRow": the inputs in a grid of C columns by R rows with gaps, row 0
// at the bottom and column 0 at the left; cell k = row × C + column shows
// the input the sampler map names for it, cut to the layout's viewport area.
// The cells are rebuilt on the first draw after construction, setParam or
// setViewport.  Each build also sets the cell scale: the fraction of the
// frame width one cell covers per unit of input shown (a 2 x 2 grid without
// gaps over whole inputs gives 0.5); multi-view sizes its sub-chains by it.

#include <memory>
#include <vector>

#include "effect/Features/Mix/MixInterface.h"
#include "render_core/core/Vec3.h"

namespace VQE {

class MixFilterColRow : public MixInterface {
public:
    static constexpr const char* TYPE_NAME = "Mix_ColRow";

    MixFilterColRow();
    ~MixFilterColRow() override;

    void setParam(vqe_protocol_param_st* param) override;
    void setViewport(const VRC::Viewport& viewport) override;
    bool draw(VRC::CBundle& bundle) override;
    bool getAssetRequest(const std::string&, AssetRequest&) override { return true; }

    float getCellScale() const { return m_cellScale; }
    // Positions of every cell: (left, top), (right, top), (right, bottom), (left, bottom).
    const std::vector<std::vector<VRC::Vec3>>& getCellPositions() const { return m_cellPositions; }
    // Builds the cells now when they are due (draw does it too).
    void buildCellsIfNeeded();

private:
    std::vector<std::unique_ptr<QuadTextureDrawer>> m_drawers;
    std::vector<std::vector<VRC::Vec3>> m_cellPositions;
    bool m_cellsInitialized = false;
    float m_cellScale = 1.f;
};

}  // namespace VQE
