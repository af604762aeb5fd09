#pragma once
// The top object of one second-engine instance: it owns the viewers and the
// global objects, updates every scene its viewers show once per frame and
// then lets each viewer render.  Frame thread only.

#include <memory>
#include <vector>

#include "render_core/core/Name.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "second_engine/QuorClass.h"

namespace QuorEngine {

class Viewer;
class Scene;

class Quorer : public VRC::Referenced {
public:
    // Global objects by class name; unknown names are skipped.
    explicit Quorer(const std::vector<VRC::Name>& names);
    ~Quorer() override;
    Quorer(const Quorer&) = delete;
    Quorer& operator=(const Quorer&) = delete;

    void addViewer(Viewer* viewer);
    void removeViewers();
    // Each distinct scene once (by address order), then every viewer renders.
    void onUpdateFrame(double deltaTime);

    const std::vector<std::unique_ptr<Viewer>>& getViewers() const { return m_viewers; }
    const std::vector<VRC::SharePtr<QuorClass>>& getSystems() const { return m_systems; }

    std::vector<std::unique_ptr<Viewer>> m_viewers;
    std::vector<VRC::SharePtr<QuorClass>> m_systems;

private:
    std::vector<Scene*> m_sceneScratch;
};

}  // namespace QuorEngine
