#include "effect/Features/Mix/MixFilterColRow.h"

#include <cstdio>

#include "effect/Features/Mix/MixParser.h"
#include "effect/effect_framework/res/BaseDrawer.h"
#include "render_core/core/Vec2.h"

namespace VQE {

MixFilterColRow::MixFilterColRow() { m_className = "MixFilterColRow"; }
MixFilterColRow::~MixFilterColRow() = default;

void MixFilterColRow::setParam(vqe_protocol_param_st* param) {
    MixInterface::setParam(param);
    m_cellsInitialized = false;
}

void MixFilterColRow::setViewport(const VRC::Viewport& viewport) {
    MixInterface::setViewport(viewport);
    m_cellsInitialized = false;
}

void MixFilterColRow::buildCellsIfNeeded() {
    if (m_cellsInitialized) return;
    const auto* grid = dynamic_cast<const vqe_mix_colrow_st*>(m_param);
    std::vector<VRC::Vec2> uvs = {VRC::Vec2(0, 1), VRC::Vec2(1, 1), VRC::Vec2(1, 0), VRC::Vec2(0, 0)};
    if (grid) {
        const vqe_viewport_scale_st& a = grid->viewportArea;
        uvs = {VRC::Vec2(a.x, a.y + a.height), VRC::Vec2(a.x + a.width, a.y + a.height), VRC::Vec2(a.x + a.width, a.y),
               VRC::Vec2(a.x, a.y)};
    }
    m_drawers.clear();
    m_cellPositions.clear();
    const int columns = grid ? grid->columns : 1;
    const int rows = grid ? grid->rows : 1;
    const float colGap = grid ? grid->columnGap : 0.f;
    const float rowGap = grid ? grid->rowGap : 0.f;
    if (columns <= 0 || rows <= 0) return;  // the parser refuses such grids; a record set by hand may not
    const float cellWidth = (2.f - colGap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float cellHeight = (2.f - rowGap * static_cast<float>(rows - 1)) / static_cast<float>(rows);
    // The fraction of the frame width one cell shows of its input.
    m_cellScale = 1.f;
    if (grid && grid->viewportArea.width > 0.f) m_cellScale = cellWidth * 0.5f / grid->viewportArea.width;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const float bottom = -1.f + static_cast<float>(i) * (cellHeight + rowGap);
            const float top = bottom + cellHeight;
            const float left = -1.f + static_cast<float>(j) * (cellWidth + colGap);
            const float right = left + cellWidth;
            m_cellPositions.push_back({VRC::Vec3(left, top, 0.f), VRC::Vec3(right, top, 0.f),
                                       VRC::Vec3(right, bottom, 0.f), VRC::Vec3(left, bottom, 0.f)});
            char suffix[32];
            std::snprintf(suffix, sizeof(suffix), "_%d_%d", i, j);
            const std::string base = m_param ? m_param->filterType : std::string(TYPE_NAME);
            auto drawer = std::make_unique<QuadTextureDrawer>(base + suffix, m_renderEngine);
            drawer->init();
            drawer->setViewport(m_viewport);
            drawer->setVertexUV(uvs);
            m_drawers.push_back(std::move(drawer));
        }
    m_cellsInitialized = true;
}

bool MixFilterColRow::draw(VRC::CBundle& bundle) {
    if (!isSourceTextureReady()) return false;
    buildCellsIfNeeded();
    drawBackground(bundle);
    const vqe_filter_mix_base_st* record = mixRecord();
    std::vector<int> map = record ? record->samplerMap : std::vector<int>();
    if (map.size() < m_drawers.size()) map.resize(m_drawers.size(), -1);
    for (size_t k = 0; k < m_drawers.size(); ++k) {
        QuadTextureDrawer& drawer = *m_drawers[k];
        VRC::Texture* texture = cellTexture(map[k]);
        if (!texture) continue;  // nothing to show in this cell
        drawer.setTexture(texture);
        drawer.setVertexPos(m_cellPositions[k]);
        drawer.configureRenderState();
        pushRenderCommand(drawer.getRenderState(), drawer.getRenderObject());
    }
    renderNow();
    return true;
}

}  // namespace VQE
