#include "effect/Features/MultiView/MultiViewLuaFilter.h"

#include "effect/Features/Mix/MixFilterColRow.h"
#include "effect/Features/Mix/MixParser.h"

namespace VQE {

namespace {
constexpr int32_t kActiveOrderKey = 0x7ffffff9;
}

MultiViewLuaFilter::MultiViewLuaFilter() { m_className = "MultiViewLuaFilter"; }
MultiViewLuaFilter::~MultiViewLuaFilter() = default;

MixFilterColRow* MultiViewLuaFilter::gridLayout() const {
    auto* grid = dynamic_cast<MixFilterColRow*>(m_mixProtocol);
    return grid && dynamic_cast<vqe_mix_colrow_st*>(grid->getParam()) ? grid : nullptr;
}

bool MultiViewLuaFilter::draw(VRC::CBundle& bundle) {
    const bool drawn = MultiViewFilter::draw(bundle);
    if (!isInit) {
        oldViewPort = m_viewport;
        initialize(oldViewPort);
        isInit = true;
    }
    return drawn;
}

void MultiViewLuaFilter::initialize(const VRC::Viewport&) {
    MultiViewFilter::initialize();
    MixFilterColRow* grid = gridLayout();
    if (grid && !oldParam) oldParam = copyGridRecord(*dynamic_cast<vqe_mix_colrow_st*>(grid->getParam()));
}

void MultiViewLuaFilter::active(bool on) {
    MixFilterColRow* grid = gridLayout();
    if (on && grid && oldParam) {
        std::unique_ptr<vqe_mix_colrow_st> next = copyGridRecord(*oldParam);
        grid->setParam(oldParam.release());
        oldParam = std::move(next);
    }
    setOrderKey(kActiveOrderKey);
}

void MultiViewLuaFilter::setColRow(int columns, int rows) {
    MixFilterColRow* grid = gridLayout();
    if (!grid) return;
    std::unique_ptr<vqe_mix_colrow_st> next = copyGridRecord(*dynamic_cast<vqe_mix_colrow_st*>(grid->getParam()));
    next->columns = columns;
    next->rows = rows;
    grid->setParam(next.release());
}

}  // namespace VQE
