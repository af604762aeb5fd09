#pragma once
// Test support: an initialised algorithm manager with the scene-engine
// bridge, and the per-frame calls the effect manager makes.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/EffectManager.h"
#include "effect/base/ResourceFinder.h"
#include "vision/api/testing/ScriptedFaceModules.h"

namespace calv_test {

inline std::unique_ptr<VQE::AlgorithmManager> makeManager(bool imageMode = false, bool pipelines = false,
                                                           VQE::EffectManager* effectManager = nullptr,
                                                           ResourceFinder* resourceFinder = nullptr) {
    auto manager = std::make_unique<VQE::AlgorithmManager>(effectManager);
    VQE::AlgorithmManager::InitConfig init;
    init.resourceFinder = resourceFinder;
    init.useEngine = true;
    init.imageMode = imageMode;
    init.usePipelineProcessor = pipelines;
    init.cacheDir = "./";
    manager->init(init);
    // Mode 1: the main types (FACE, HAND, ...) run on the graph.
    manager->initABConfig(1);
    return manager;
}

// What the real face node (the factory always builds it for FACE) needs: the
// scripted face module answers it, and the host's finder serves the model
// fixtures of algorithm_graph/tests/data/models.  Declare it before the manager
// so that the module outlives the node.
struct FaceModels {
    vision::testing::ScriptedFaceModule module;
    ResourceFinder finder{nullptr, &modelFixture, nullptr};

    FaceModels() { module.setFaces(1); }

    static char* modelFixture(void*, const char*, const char* name) {
        const std::string uri =
            std::string("file://") + CALV_SOURCE_DIR + "/algorithm_graph/tests/data/models/" + (name ? name : "");
        return strdup(uri.c_str());
    }
};

// A CPU frame of the given size, passed as a pixel buffer.
struct BufferFrame {
    std::vector<uint8_t> pixels;
    VQE::vqe_src_texture_st texture;
    VQE::ZaskRuntimeInfo runtime;

    BufferFrame(uint32_t width, uint32_t height, VRC::CBundle* bundle = nullptr) : pixels(width * height * 4, 7) {
        texture.cpuBuffer = pixels.data();
        texture.width = static_cast<int32_t>(width);
        texture.height = static_cast<int32_t>(height);
        runtime.srcTexture = &texture;
        runtime.bufferMode = 1;
        runtime.bufferWidth = width;
        runtime.bufferHeight = height;
        runtime.bytesPerRow = static_cast<int32_t>(width * 4);
        runtime.bundle = bundle;
    }
};

}  // namespace calv_test
