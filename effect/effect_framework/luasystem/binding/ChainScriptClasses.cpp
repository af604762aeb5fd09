// Wrappers of the chain node and the image-sequence manager.  Every wrapper
// checks its arguments before it builds anything with a destructor: errors are
// raised by long jump.

#include "effect/effect_framework/luasystem/binding/ChainScriptClasses.h"

#include <set>
#include <string>
#include <vector>

#include "effect/Features/Base/ImageProcessor.h"
#include "effect/base/Image2DManager.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Viewport.h"

namespace VQE {
namespace script {

namespace {

bool isString(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return true;
    pushArgError(L, idx, "std::string const &");
    return false;
}

std::string stringAt(lua_State* L, int idx) {
    size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    return std::string(text, size);
}

// ------------------------------------------------------------ VQEProtocol

VQEProtocol* nodeCall(lua_State* L, int minArgs, int maxArgs) {
    if (!checkArgCount(L, minArgs, maxArgs)) return nullptr;
    return getSelf<VQEProtocol>(L, 1);
}

// Whether `from` reaches `node` through the target links (itself included).
bool feeds(VQEProtocol* from, const VQEProtocol* node) {
    std::vector<VQEProtocol*> pending{from};
    std::set<const VQEProtocol*> seen;
    while (!pending.empty()) {
        VQEProtocol* n = pending.back();
        pending.pop_back();
        if (!n || !seen.insert(n).second) continue;
        if (n == node) return true;
        for (VQEProtocol* t : n->getAllTargets()) pending.push_back(t);
    }
    return false;
}

// A script may link nodes, but never into a loop: the frame would be passed
// round it without end.
int nodeAddTarget(lua_State* L) {
    VQEProtocol* target = nullptr;
    int index = 0;
    VQEProtocol* self = nodeCall(L, 3, 3);
    if (!self || !getObjectArg<VQEProtocol>(L, 2, target) || !getInteger<int>(L, 3, index)) return raiseError(L);
    if (target && feeds(target, self)) {
        lua_pushfstring(L, "Error in %s (arg 2): the target feeds this node already, a loop would never end",
                        functionName(L));
        return raiseError(L);
    }
    self->addTarget(target, index);
    return 0;
}

int nodeRemoveTarget(lua_State* L) {
    VQEProtocol* target = nullptr;
    VQEProtocol* self = nodeCall(L, 2, 2);
    if (!self || !getObjectArg<VQEProtocol>(L, 2, target)) return raiseError(L);
    self->removeTarget(target);
    return 0;
}

int nodeRemoveAllTargets(lua_State* L) {
    VQEProtocol* self = nodeCall(L, 1, 1);
    if (!self) return raiseError(L);
    self->removeAllTargets();
    return 0;
}

int nodeGetOutputTexture(lua_State* L) {
    VQEProtocol* self = nodeCall(L, 1, 1);
    if (!self) return raiseError(L);
    pushShared(L, self->getOutputTexture());
    return 1;
}

template <void (VQEProtocol::*Set)(bool)>
int nodeSetFlag(lua_State* L) {
    bool value = false;
    VQEProtocol* self = nodeCall(L, 2, 2);
    if (!self || !ScriptValue<bool>::get(L, 2, value)) return raiseError(L);
    (self->*Set)(value);
    return 0;
}

int nodeIsEnable(lua_State* L) {
    VQEProtocol* self = nodeCall(L, 1, 1);
    if (!self) return raiseError(L);
    lua_pushboolean(L, self->isEnable());
    return 1;
}

// setInputTexture / replaceInputTexture (texture or nil, index)
template <bool kReplace>
int nodeTextureAt(lua_State* L) {
    VRC::Texture* texture = nullptr;
    int index = 0;
    VQEProtocol* self = nodeCall(L, 3, 3);
    if (!self || !getObjectArg<VRC::Texture>(L, 2, texture) || !getInteger<int>(L, 3, index)) return raiseError(L);
    if (kReplace)
        self->replaceInputTexture(texture, index);
    else
        self->setInputTexture(texture, index);
    return 0;
}

int nodeGetInputTextureFromMap(lua_State* L) {
    int index = 0;
    VQEProtocol* self = nodeCall(L, 2, 2);
    if (!self || !getInteger<int>(L, 2, index)) return raiseError(L);
    pushShared(L, self->getInputTextureFromMap(index));
    return 1;
}

int nodeSetInputRenderCache(lua_State* L) {
    int index = 0;
    VQEProtocol* self = nodeCall(L, 3, 3);
    if (!self || !isString(L, 2) || !getInteger<int>(L, 3, index)) return raiseError(L);
    {
        const std::string key = stringAt(L, 2);
        self->setInputRenderCache(key, index);
    }
    return 0;
}

int nodeInsertRequiresInputsIndex(lua_State* L) {
    int index = 0;
    VQEProtocol* self = nodeCall(L, 2, 2);
    if (!self || !getInteger<int>(L, 2, index)) return raiseError(L);
    self->insertRequiresInputsIndex(index);
    return 0;
}

int nodeSetViewport(lua_State* L) {
    VRC::Viewport viewport;
    VQEProtocol* self = nodeCall(L, 2, 2);
    if (!self || !ScriptValue<VRC::Viewport>::get(L, 2, viewport)) return raiseError(L);
    self->setViewport(viewport);
    return 0;
}

int nodeGetViewport(lua_State* L) {
    VQEProtocol* self = nodeCall(L, 1, 1);
    if (!self) return raiseError(L);
    ScriptValue<VRC::Viewport>::push(L, self->getViewport());
    return 1;
}

// ------------------------------------------------------------ Image2DManager

// A script's own manager plays what it is given.  Without an effect it has
// no image cache to load frames with; given an effect (the effect manager as
// scripts see it) it loads through that effect's cache.
int constructImage2DManager(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    EffectInterface* effect = nullptr;
    if (argc == 1 && !lua_isnil(L, 2)) {
        // Any script object that is an effect interface; nothing else.
        ScriptInstance* inst = toInstance(L, 2);
        void* p = nullptr;
        if (inst && inst->ptr && castInstance(inst, scriptClassOf<BaseLuaObject>(), &p))
            effect = dynamic_cast<EffectInterface*>(static_cast<BaseLuaObject*>(p));
    }
    if (argc > 1 || (argc == 1 && !lua_isnil(L, 2) && !effect)) {
        const char* prototypes[] = {"VQE::Image2DManager::Image2DManager()",
                                    "VQE::Image2DManager::Image2DManager(nil)",
                                    "VQE::Image2DManager::Image2DManager(VQE::EffectInterface *)"};
        pushOverloadError(L, prototypes, 3);
        return raiseError(L);
    }
    pushInstance(L, scriptClassOf<Image2DManager>(), new Image2DManager(effect), true);
    return 1;
}

// Self, key and name of a manager method with `minArgs`..`maxArgs` arguments.
Image2DManager* managerCall(lua_State* L, int minArgs, int maxArgs) {
    if (!checkArgCount(L, minArgs, maxArgs)) return nullptr;
    Image2DManager* self = getSelf<Image2DManager>(L, 1);
    if (!self || !isString(L, 2) || !isString(L, 3)) return nullptr;
    return self;
}

// A table of path strings at idx; pushes the argument error when it is not one.
bool isPathList(lua_State* L, int idx) {
    bool ok = lua_istable(L, idx);
    const int n = ok ? static_cast<int>(lua_objlen(L, idx)) : 0;
    for (int i = 1; ok && i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        ok = lua_type(L, -1) == LUA_TSTRING;
        lua_pop(L, 1);
    }
    if (!ok) pushArgError(L, idx, "std::vector< std::string > const &");
    return ok;
}

std::vector<std::string> pathList(lua_State* L, int idx) {
    std::vector<std::string> out;
    const int n = static_cast<int>(lua_objlen(L, idx));
    out.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        out.push_back(stringAt(L, -1));
        lua_pop(L, 1);
    }
    return out;
}

// Image paths from a script are package content: after the manager's own
// expansion every path must stay inside the effect's folder (or, for a manager
// without one, be relative and not climb).  Refused lists are logged.
bool pathsAllowed(const Image2DManager& manager, const std::vector<std::string>& paths, int count) {
    const std::string& root = manager.getEffectRootDir();
    for (const std::string& path : manager.getAbsPaths(paths, count)) {
        const bool inside = root.empty() ? VQEBasic::PackagePath::isContained(path)
                                         : VQEBasic::PackagePath::isInside(root, path);
        if (!inside) {
            VQE_LOG(6, "Image2DManager: image path %s refused, it leads out of the effect folder", path.c_str());
            return false;
        }
    }
    return true;
}

// addProcessor(key, name, count, paths, fps) -> the player made, or nil
int managerAddProcessor(lua_State* L) {
    int count = 0;
    float fps = 0.f;
    Image2DManager* self = managerCall(L, 6, 6);
    if (!self || !getIntegerInRange<int>(L, 4, count, 0, kMaxScriptSequenceFrames) || !isPathList(L, 5) ||
        !ScriptValue<float>::get(L, 6, fps))
        return raiseError(L);
    ImageProcessor* made = nullptr;
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        const std::vector<std::string> paths = pathList(L, 5);
        if (pathsAllowed(*self, paths, count)) made = self->addProcessor(key, name, count, paths, fps);
    }
    pushShared(L, made);
    return 1;
}

int managerUpdateProcessorImagePaths(lua_State* L) {
    int count = 0;
    Image2DManager* self = managerCall(L, 5, 5);
    if (!self || !getIntegerInRange<int>(L, 4, count, 0, kMaxScriptSequenceFrames) || !isPathList(L, 5))
        return raiseError(L);
    bool ok = false;
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        const std::vector<std::string> paths = pathList(L, 5);
        if (pathsAllowed(*self, paths, count)) ok = self->updateProcessorImagePaths(key, name, count, paths);
    }
    lua_pushboolean(L, ok);
    return 1;
}

int managerRemoveProcessor(lua_State* L) {
    Image2DManager* self = managerCall(L, 3, 3);
    if (!self) return raiseError(L);
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        self->removeProcessor(key, name);
    }
    return 0;
}

int managerReset(lua_State* L) {
    Image2DManager* self = managerCall(L, 3, 3);
    if (!self) return raiseError(L);
    bool ok = false;
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        ok = self->reset(key, name);
    }
    lua_pushboolean(L, ok);
    return 1;
}

// (key, name, one float) -> bool: play(loops), setFps(fps)
template <bool (Image2DManager::*Op)(const std::string&, const std::string&, float)>
int managerWithFloat(lua_State* L) {
    float value = 0.f;
    Image2DManager* self = managerCall(L, 4, 4);
    if (!self || !ScriptValue<float>::get(L, 4, value)) return raiseError(L);
    bool ok = false;
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        ok = (self->*Op)(key, name, value);
    }
    lua_pushboolean(L, ok);
    return 1;
}

// (key, name, one bool) -> bool: appear(visible), setHideWhenPlayEnd(hide)
template <bool (Image2DManager::*Op)(const std::string&, const std::string&, bool)>
int managerWithBool(lua_State* L) {
    bool value = false;
    Image2DManager* self = managerCall(L, 4, 4);
    if (!self || !ScriptValue<bool>::get(L, 4, value)) return raiseError(L);
    bool ok = false;
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        ok = (self->*Op)(key, name, value);
    }
    lua_pushboolean(L, ok);
    return 1;
}

int managerGotoFrame(lua_State* L) {
    int frame = 0;
    Image2DManager* self = managerCall(L, 4, 4);
    if (!self || !getInteger<int>(L, 4, frame)) return raiseError(L);
    bool ok = false;
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        ok = self->gotoFrame(key, name, frame);
    }
    lua_pushboolean(L, ok);
    return 1;
}

// playFromTo(key, name, from, to, times, reverse) -> bool
int managerPlayFromTo(lua_State* L) {
    int from = 0, to = 0;
    float times = 0.f;
    bool reverse = false;
    Image2DManager* self = managerCall(L, 7, 7);
    if (!self || !getInteger<int>(L, 4, from) || !getInteger<int>(L, 5, to) || !ScriptValue<float>::get(L, 6, times) ||
        !ScriptValue<bool>::get(L, 7, reverse))
        return raiseError(L);
    bool ok = false;
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        ok = self->playFromTo(key, name, from, to, times, reverse);
    }
    lua_pushboolean(L, ok);
    return 1;
}

// resume(key, name, resume, flags) -> bool
int managerResume(lua_State* L) {
    bool resume = false;
    unsigned flags = 0;
    Image2DManager* self = managerCall(L, 5, 5);
    if (!self || !ScriptValue<bool>::get(L, 4, resume) || !getInteger<unsigned>(L, 5, flags)) return raiseError(L);
    bool ok = false;
    {
        const std::string key = stringAt(L, 2), name = stringAt(L, 3);
        ok = self->resume(key, name, resume, flags);
    }
    lua_pushboolean(L, ok);
    return 1;
}

// ------------------------------------------------------------ ImageProcessor

ImageProcessor* playerCall(lua_State* L, int args) {
    if (!checkArgCount(L, args, args)) return nullptr;
    return getSelf<ImageProcessor>(L, 1);
}

template <void (ImageProcessor::*Op)(float)>
int playerWithFloat(lua_State* L) {
    float value = 0.f;
    ImageProcessor* self = playerCall(L, 2);
    if (!self || !ScriptValue<float>::get(L, 2, value)) return raiseError(L);
    (self->*Op)(value);
    return 0;
}

int playerPlayFromTo(lua_State* L) {
    int from = 0, to = 0;
    float times = 0.f;
    bool reverse = false;
    ImageProcessor* self = playerCall(L, 5);
    if (!self || !getInteger<int>(L, 2, from) || !getInteger<int>(L, 3, to) || !ScriptValue<float>::get(L, 4, times) ||
        !ScriptValue<bool>::get(L, 5, reverse))
        return raiseError(L);
    self->playFromTo(from, to, times, reverse);
    return 0;
}

int playerReset(lua_State* L) {
    ImageProcessor* self = playerCall(L, 1);
    if (!self) return raiseError(L);
    self->setReset();
    return 0;
}

int playerGotoFrame(lua_State* L) {
    int frame = 0;
    ImageProcessor* self = playerCall(L, 2);
    if (!self || !getInteger<int>(L, 2, frame)) return raiseError(L);
    self->gotoFrame(frame);
    return 0;
}

int playerStepBy(lua_State* L) {
    double seconds = 0.0;
    ImageProcessor* self = playerCall(L, 2);
    if (!self || !ScriptValue<double>::get(L, 2, seconds)) return raiseError(L);
    self->stepBy(seconds);
    return 0;
}

int playerSetAppear(lua_State* L) {
    bool appear = false;
    ImageProcessor* self = playerCall(L, 2);
    if (!self || !ScriptValue<bool>::get(L, 2, appear)) return raiseError(L);
    self->setAppear(appear);
    return 0;
}

int playerGetFrame(lua_State* L) {
    bool flag = false;
    ImageProcessor* self = playerCall(L, 2);
    if (!self || !ScriptValue<bool>::get(L, 2, flag)) return raiseError(L);
    pushShared(L, self->getFrame(flag));
    return 1;
}

int playerIsPlaying(lua_State* L) {
    ImageProcessor* self = playerCall(L, 1);
    if (!self) return raiseError(L);
    lua_pushboolean(L, self->isPlaying() ? 1 : 0);
    return 1;
}

int playerPosition(lua_State* L) {
    ImageProcessor* self = playerCall(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getRealIndex(self->getPosition()));
    return 1;
}

}  // namespace

void registerChainScriptClasses() {
    ClassBuilder<VQEProtocol>("VQE::VQEProtocol", "VQEProtocol")
        .base<LuaEventBase>()
        .method("addTarget", nodeAddTarget)
        .method("removeTarget", nodeRemoveTarget)
        .method("removeAllTargets", nodeRemoveAllTargets)
        .method("getOutputTexture", nodeGetOutputTexture)
        .method("setEnable", nodeSetFlag<&VQEProtocol::setEnable>)
        .method("isEnable", nodeIsEnable)
        .method("setNeedBlend", nodeSetFlag<&VQEProtocol::setNeedBlend>)
        .method("setInputTexture", nodeTextureAt<false>)
        .method("getInputTextureFromMap", nodeGetInputTextureFromMap)
        .method("replaceInputTexture", nodeTextureAt<true>)
        .method("setInputRenderCache", nodeSetInputRenderCache)
        .method("insertRequiresInputsIndex", nodeInsertRequiresInputsIndex)
        .method("setViewport", nodeSetViewport)
        .method("getViewport", nodeGetViewport)
        .done();

    ClassBuilder<Image2DManager>("VQE::Image2DManager", "Image2DManager")
        .base<BaseLuaObject>()
        .constructor(constructImage2DManager)
        .method("play", managerWithFloat<&Image2DManager::play>)
        .method("playFromTo", managerPlayFromTo)
        .method("resume", managerResume)
        .method("reset", managerReset)
        .method("appear", managerWithBool<&Image2DManager::appear>)
        .method("setFps", managerWithFloat<&Image2DManager::setFps>)
        .method("addProcessor", managerAddProcessor)
        .method("removeProcessor", managerRemoveProcessor)
        .method("updateProcessorImagePaths", managerUpdateProcessorImagePaths)
        .method("setHideWhenPlayEnd", managerWithBool<&Image2DManager::setHideWhenPlayEnd>)
        .method("gotoFrame", managerGotoFrame)
        .done();

    ClassBuilder<ImageProcessor>("VQE::ImageProcessor", "ImageProcessor")
        .shared()
        .method("setPlay", playerWithFloat<&ImageProcessor::setPlay>)
        .method("playFromTo", playerPlayFromTo)
        .method("setReset", playerReset)
        .method("setFps", playerWithFloat<&ImageProcessor::setFps>)
        .method("gotoFrame", playerGotoFrame)
        .method("stepBy", playerStepBy)
        .method("setAppear", playerSetAppear)
        .method("getFrame", playerGetFrame)
        .method("isPlaying", playerIsPlaying)
        .method("getCurFrameIndex", playerPosition)
        .done();
}

}  // namespace script
}  // namespace VQE
