#pragma once
// The worker task that loads one asset (usually a whole group).

#include <memory>

#include "effect/effect_framework/res/AssetBase.h"
#include "render_core/util/async/worker/Task.h"

namespace VQE {

class AssetLoadTask : public VRC::Task {
public:
    explicit AssetLoadTask(std::shared_ptr<AssetBase> asset) : m_asset(std::move(asset)) {}
    void execute() override {
        if (m_asset) m_asset->load();
    }
    int getId() override { return 1; }
    const std::shared_ptr<AssetBase>& getAsset() const { return m_asset; }

private:
    std::shared_ptr<AssetBase> m_asset;
};

}  // namespace VQE
