#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Viewer, Object, "Viewer", "LustrinEngine::Viewer")

Viewer::Viewer() = default;
Viewer::~Viewer() = default;

void Viewer::onUpdate(double) {}

}  // namespace LustrinEngine
