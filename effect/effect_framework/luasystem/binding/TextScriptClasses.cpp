#include "effect/effect_framework/luasystem/binding/TextScriptClasses.h"

#include "effect/effect_framework/luasystem/binding/HolderFields.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {

ScriptTextLayoutParam& ScriptTextLayoutParam::operator=(const ScriptTextLayoutParam& other) {
    if (this == &other) return *this;
    fields = other.fields;
    familyName = other.familyName;
    fontPath = other.fontPath;
    hasFamilyName = other.hasFamilyName;
    hasFontPath = other.hasFontPath;
    fields.familyName = nullptr;  // never the other object's storage
    fields.fontPath = nullptr;
    return *this;
}

const VQETextLayoutParam* ScriptTextLayoutParam::record() {
    fields.familyName = hasFamilyName ? &familyName[0] : nullptr;
    fields.fontPath = hasFontPath ? &fontPath[0] : nullptr;
    return &fields;
}

namespace script {

namespace {

// The names: strings or nil.
template <std::string ScriptTextLayoutParam::*Text, bool ScriptTextLayoutParam::*Has>
int nameGet(lua_State* L) {
    ScriptTextLayoutParam* self = getSelf<ScriptTextLayoutParam>(L, 1);
    if (!self) return raiseError(L);
    if (self->*Has)
        lua_pushlstring(L, (self->*Text).data(), (self->*Text).size());
    else
        lua_pushnil(L);
    return 1;
}

template <std::string ScriptTextLayoutParam::*Text, bool ScriptTextLayoutParam::*Has>
int nameSet(lua_State* L) {
    ScriptTextLayoutParam* self = getSelf<ScriptTextLayoutParam>(L, 1);
    if (!self) return raiseError(L);
    if (lua_isnil(L, 2)) {
        self->*Has = false;
        (self->*Text).clear();
        return 0;
    }
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "char const *");
        return raiseError(L);
    }
    size_t length = 0;
    const char* s = lua_tolstring(L, 2, &length);
    // Up to the first zero byte, as the record's C string will read it.
    (self->*Text).assign(s, strnlen(s, length));
    self->*Has = true;
    return 0;
}

template <auto M>
void numberField(ClassBuilder<ScriptTextLayoutParam>& b, const char* name) {
    b.attribute(name, &holderFieldGet<ScriptTextLayoutParam, M>, &holderFieldSet<ScriptTextLayoutParam, M>);
}

}  // namespace

void registerTextScriptClasses() {
    {
        ClassBuilder<ScriptTextLayoutParam> b("VQE::VQETextLayoutParam", "VQETextLayoutParam");
        b.constructor().notANativePointer();
        b.attribute("familyName", &nameGet<&ScriptTextLayoutParam::familyName, &ScriptTextLayoutParam::hasFamilyName>,
                    &nameSet<&ScriptTextLayoutParam::familyName, &ScriptTextLayoutParam::hasFamilyName>);
        b.attribute("fontPath", &nameGet<&ScriptTextLayoutParam::fontPath, &ScriptTextLayoutParam::hasFontPath>,
                    &nameSet<&ScriptTextLayoutParam::fontPath, &ScriptTextLayoutParam::hasFontPath>);
        numberField<&VQETextLayoutParam::fontStyle>(b, "fontStyle");
        numberField<&VQETextLayoutParam::fontSize>(b, "fontSize");
        numberField<&VQETextLayoutParam::textColor>(b, "textColor");
        numberField<&VQETextLayoutParam::backColor>(b, "backColor");
        numberField<&VQETextLayoutParam::paintStyle>(b, "paintStyle");
        numberField<&VQETextLayoutParam::strokeWidth>(b, "strokeWidth");
        numberField<&VQETextLayoutParam::shadowRadius>(b, "shadowRadius");
        numberField<&VQETextLayoutParam::shadowDx>(b, "shadowDx");
        numberField<&VQETextLayoutParam::shadowDy>(b, "shadowDy");
        numberField<&VQETextLayoutParam::shadowColor>(b, "shadowColor");
        numberField<&VQETextLayoutParam::lineWidth>(b, "lineWidth");
        numberField<&VQETextLayoutParam::letterSpacing>(b, "letterSpacing");
        numberField<&VQETextLayoutParam::lineSpacingMult>(b, "lineSpacingMult");
        numberField<&VQETextLayoutParam::lineSpacingAdd>(b, "lineSpacingAdd");
        numberField<&VQETextLayoutParam::textAlign>(b, "textAlign");
        numberField<&VQETextLayoutParam::maxLine>(b, "maxLine");
        numberField<&VQETextLayoutParam::lineBreakMode>(b, "lineBreakMode");
        b.done();
    }
    {
        ClassBuilder<VQECharLayoutInfo> b("VQE::VQECharLayoutInfo", "VQECharLayoutInfo");
        b.constructor()
            .attribute<&VQECharLayoutInfo::texture_left>("texture_left")
            .attribute<&VQECharLayoutInfo::texture_top>("texture_top")
            .attribute<&VQECharLayoutInfo::texture_right>("texture_right")
            .attribute<&VQECharLayoutInfo::texture_bottom>("texture_bottom")
            .attribute<&VQECharLayoutInfo::position_left>("position_left")
            .attribute<&VQECharLayoutInfo::position_top>("position_top")
            .attribute<&VQECharLayoutInfo::position_right>("position_right")
            .attribute<&VQECharLayoutInfo::position_bottom>("position_bottom")
            .attribute<&VQECharLayoutInfo::charId>("charId")
            .attribute<&VQECharLayoutInfo::charCode>("charCode")
            .attribute<&VQECharLayoutInfo::isEmoji>("isEmoji")
            .attribute<&VQECharLayoutInfo::advance>("advance")
            .attribute<&VQECharLayoutInfo::origin>("origin")
            .attribute<&VQECharLayoutInfo::baseline>("baseline")
            .done();
    }
}

}  // namespace script
}  // namespace VQE
