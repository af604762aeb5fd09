#include "effect/audio/AudioScriptClass.h"

#include <string>

#include "effect/audio/AudioManagerV2.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {
namespace {

using script::checkArgCount;
using script::getSelf;
using script::raiseError;

// self with `count` arguments after it, or null with the error text pushed.
AudioManagerV2* selfWith(lua_State* L, int count) {
    if (!checkArgCount(L, count + 1, count + 1)) return nullptr;
    return getSelf<AudioManagerV2>(L, 1);
}

template <void (AudioManagerV2::*M)()>
int call(lua_State* L) {
    AudioManagerV2* self = selfWith(L, 0);
    if (!self) return raiseError(L);
    (self->*M)();
    return 0;
}

int isPlaying(lua_State* L) {
    AudioManagerV2* self = selfWith(L, 0);
    if (!self) return raiseError(L);
    lua_pushboolean(L, self->isPlaying() ? 1 : 0);
    return 1;
}

int getPlayerIndex(lua_State* L) {
    AudioManagerV2* self = selfWith(L, 0);
    if (!self) return raiseError(L);
    lua_pushinteger(L, self->getPlayerIndex());
    return 1;
}

int getCurrentPlayTime(lua_State* L) {
    AudioManagerV2* self = selfWith(L, 0);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getCurrentPlayTime());
    return 1;
}

int seek(lua_State* L) {
    float seconds = 0.0f;
    AudioManagerV2* self = selfWith(L, 1);
    if (!self || !script::ScriptValue<float>::get(L, 2, seconds)) return raiseError(L);
    lua_pushboolean(L, self->seek(seconds) ? 1 : 0);
    return 1;
}

int setVolume(lua_State* L) {
    float volume = 0.0f;
    AudioManagerV2* self = selfWith(L, 1);
    if (!self || !script::ScriptValue<float>::get(L, 2, volume)) return raiseError(L);
    self->setVolume(volume);
    return 0;
}

template <void (AudioManagerV2::*M)(int)>
int callInt(lua_State* L) {
    int value = 0;
    AudioManagerV2* self = selfWith(L, 1);
    if (!self || !script::getInteger(L, 2, value)) return raiseError(L);
    (self->*M)(value);
    return 0;
}

int setDataSource(lua_State* L) {
    AudioManagerV2* self = selfWith(L, 1);
    if (!self) return raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        script::pushArgError(L, 2, "char const *");
        return raiseError(L);
    }
    {
        const std::string path = lua_tostring(L, 2);
        self->setDataSourceInsideEffect(path);
    }
    return 0;
}

int set3DAudioPos(lua_State* L) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    AudioManagerV2* self = selfWith(L, 3);
    if (!self || !script::ScriptValue<float>::get(L, 2, x) || !script::ScriptValue<float>::get(L, 3, y) ||
        !script::ScriptValue<float>::get(L, 4, z))
        return raiseError(L);
    self->set3DAudioPos(x, y, z);
    return 0;
}

}  // namespace

void registerAudioScriptClasses() {
    script::ClassBuilder<AudioManagerV2>("VQE::AudioManagerV2", "AudioManagerV2")
        .base<BaseLuaObject>()
        .constructor()
        .method("setDataSource", setDataSource)
        .method("startPlay", call<&AudioManagerV2::startPlay>)
        .method("restartPlay", call<&AudioManagerV2::restartPlay>)
        .method("stopPlay", call<&AudioManagerV2::stopPlay>)
        .method("pause", call<&AudioManagerV2::pause>)
        .method("resume", call<&AudioManagerV2::resume>)
        .method("isPlaying", isPlaying)
        .method("seek", seek)
        .method("setLoop", callInt<&AudioManagerV2::setLoop>)
        .method("setVolume", setVolume)
        .method("setPlayerIndex", callInt<&AudioManagerV2::setPlayerIndex>)
        .method("getPlayerIndex", getPlayerIndex)
        .method("getCurrentPlayTime", getCurrentPlayTime)
        .method("set3DAudioPos", set3DAudioPos)
        .done();
}

}  // namespace VQE
