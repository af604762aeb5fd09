#pragma once
// The records of loaded effects and the render-target walk that chains their
// scene groups: groups render in ascending order, each group's input is the
// texture its predecessor's last scene writes, and the last scene of the
// last group writes middle render texture 0.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class Scene;
class StickerConfig;

struct LESceneInfo {
    SharePtr<Scene> scene;
    int rtSlot = 1;               // group-relative slot the scene writes
    std::vector<int> inputSlots;  // slot of each input, in input order
    int outputAttachment = 0;     // largest attachment kind its output cameras ask for
};

struct LESceneGroupInfo {
    int order = 0;
    int rtCount = 2;
    std::vector<LESceneInfo> scenes;
};

struct EffectInfo {
    int type = -1;
    bool enabled = true;
    std::string path;
    std::shared_ptr<StickerConfig> config;
    std::vector<LESceneGroupInfo> sceneGroups;
    uint64_t algorithmRequirement = 0;
};

struct EffectPathInfo {
    int type = 0;
    std::string path;
    unsigned first = 0;
    int second = 0;
};

// Where one scene reads and writes: middle render texture indices, or
// kBuiltinInput for the frame's input texture.
struct RenderChainStep {
    static constexpr int kBuiltinInput = -1;
    Scene* scene = nullptr;
    int outputRT = 0;
    std::vector<int> inputRTs;
};

struct RenderChainPlan {
    int maxRT = 0;       // middle render textures needed (0: nothing to render)
    int attachment = 0;  // largest output attachment kind of all scenes
    std::vector<RenderChainStep> steps;  // in render order
};

// The walk over the enabled groups (ties in order keep their given order).
RenderChainPlan planRenderChain(std::vector<const LESceneGroupInfo*> groups);

}  // namespace LustrinEngine
