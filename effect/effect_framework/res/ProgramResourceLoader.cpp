#include "effect/effect_framework/res/ProgramResourceLoader.h"

#include "effect/effect_framework/res/ProgramAsset.h"
#include "effect/effect_framework/res/ResourceLoaderFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"

namespace VQE {

void ProgramResourceLoader::registerLoader() {
    ResourceLoaderFactory::registerLoader(AssetBase::TYPE_PROGRAM, [] { return new ProgramResourceLoader(); });
}

bool ProgramResourceLoader::loadResource(AssetBase* asset, const RenderResourceContext& engine,
                                         ResourceList& out) {
    if (!asset || asset->getType() != AssetBase::TYPE_PROGRAM) return false;
    auto* program = dynamic_cast<ProgramAsset*>(asset);
    if (!program) return false;
    if (!engine.programManager) {
        VQE_LOGE("ProgramResourceLoader: no program manager for %s", asset->getName().c_str());
        return false;
    }
    VRC::SharePtr<VRC::Program> made = engine.programManager->createProgram(
        asset->getName(), program->getVertexSource(), program->getFragmentSource());
    // Programs build lazily; build now so that a source that does not compile
    // is reported here instead of drawing nothing later.
    if (!made || !made->prepare()) {
        VQE_LOGE("ProgramResourceLoader: Error !!! program %s could not be built", asset->getName().c_str());
        return false;
    }
    out.emplace_back(made.get());
    return true;
}

}  // namespace VQE
