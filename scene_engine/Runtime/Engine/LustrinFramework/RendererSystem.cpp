#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(RendererSystem, System, "RendererSystem", "LustrinEngine::RendererSystem")
LTG_CLASS_RTTI(RenderSystem, System, "RenderSystem", "LustrinEngine::RenderSystem")

}  // namespace LustrinEngine
