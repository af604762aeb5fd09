// Script classes of the 2D text features in the "Calvorine" module:
// "Text2DFeature", "Text2DV2Feature", "LuaTextContent", "LuaTextLayoutInfo"
// and "vqe_text_layout" (a layout a script fills in, with storage of its own
// for the family name).  Texts arrive as Lua strings, code points as tables
// of numbers; no wrapper accepts or hands out a raw pointer.  Arguments are
// checked before anything is built (the wrappers raise script errors by long
// jump).

#include <cstdint>
#include <string>
#include <vector>

#include "effect/Features/Text2D/LuaTextContent.h"
#include "effect/Features/Text2D/LuaTextLayoutInfo.h"
#include "effect/Features/Text2D/Text2DFeature.h"
#include "effect/Features/Text2D/Text2DFilter.h"
#include "effect/Features/Text2D/Text2DV2Feature.h"
#include "effect/Features/Text2D/Text2DV2Filter.h"
#include "effect/api/vqe_image_types.h"
#include "effect/effect_framework/luasystem/binding/HolderFields.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/binding/TextScriptClasses.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace VQE {

// The script class "vqe_text_layout".
class ScriptTextLayout {
public:
    const vqe_text_layout_st& record() {
        fields.familyName = hasFamilyName ? familyName.c_str() : nullptr;
        return fields;
    }

    vqe_text_layout_st fields{};
    std::string familyName;
    bool hasFamilyName = false;
};

namespace {

using namespace script;

bool stringArg(lua_State* L, int idx, std::string& out) {
    if (lua_type(L, idx) != LUA_TSTRING) {
        pushArgError(L, idx, "char const *");
        return false;
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    out.assign(text, size);
    return true;
}

// A string or nil (nil: `isNull`).
bool optionalStringArg(lua_State* L, int idx, std::string& out, bool& isNull) {
    isNull = lua_isnil(L, idx);
    return isNull || stringArg(L, idx, out);
}

// The first `length` code points of a table of numbers; the length may not
// exceed the table.
bool codePointsArg(lua_State* L, int idx, int length, std::vector<uint32_t>& out) {
    if (!lua_istable(L, idx)) {
        pushArgError(L, idx, "table of code points");
        return false;
    }
    const int size = static_cast<int>(lua_objlen(L, idx));
    if (length < 0 || length > size) {
        pushRangeError(L, idx + 1, "int", 0, size);
        return false;
    }
    out.resize(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        lua_rawgeti(L, idx, i + 1);
        const bool number = lua_type(L, -1) == LUA_TNUMBER;
        out[static_cast<size_t>(i)] = number ? numberFromLua<uint32_t>(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
        if (!number) {
            pushArgError(L, idx, "table of code points");
            return false;
        }
    }
    return true;
}

void pushStrings(lua_State* L, const std::vector<std::string>& texts) {
    lua_createtable(L, static_cast<int>(texts.size()), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// ------------------------------------------------------------ LuaTextContent

int content_setTextContent(lua_State* L) {
    uint64_t guid = 0;
    int32_t count = 0;
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    LuaTextContent* self = getSelf<LuaTextContent>(L, 1);
    if (!self || !ScriptValue<uint64_t>::get(L, 2, guid) || !ScriptValue<int32_t>::get(L, 4, count))
        return raiseError(L);
    {
        std::string text;
        bool isNull = false;
        if (optionalStringArg(L, 3, text, isNull)) {
            self->setTextContent(guid, isNull ? nullptr : text.c_str(), count);
            return 0;
        }
    }
    return raiseError(L);
}

int content_removeTextContent(lua_State* L) {
    uint64_t guid = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    LuaTextContent* self = getSelf<LuaTextContent>(L, 1);
    if (!self || !ScriptValue<uint64_t>::get(L, 2, guid)) return raiseError(L);
    self->removeTextContent(guid);
    return 0;
}

int content_getTextContent(lua_State* L) {
    uint64_t guid = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    LuaTextContent* self = getSelf<LuaTextContent>(L, 1);
    if (!self || !ScriptValue<uint64_t>::get(L, 2, guid)) return raiseError(L);
    const char* text = self->getTextContent(guid);
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    return 1;
}

int content_getEntityCount(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    LuaTextContent* self = getSelf<LuaTextContent>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getEntityCount());
    return 1;
}

int content_getEntityGUID(lua_State* L) {
    int32_t index = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    LuaTextContent* self = getSelf<LuaTextContent>(L, 1);
    if (!self || !ScriptValue<int32_t>::get(L, 2, index)) return raiseError(L);
    lua_pushnumber(L, static_cast<lua_Number>(self->getEntityGUID(index)));
    return 1;
}

// ------------------------------------------------------------ LuaTextLayoutInfo

int layoutInfo_getCount(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    LuaTextLayoutInfo* self = getSelf<LuaTextLayoutInfo>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getCount());
    return 1;
}

int layoutInfo_getLineCount(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    LuaTextLayoutInfo* self = getSelf<LuaTextLayoutInfo>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getLineCount());
    return 1;
}

int layoutInfo_getCharLayout(lua_State* L) {
    int32_t index = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    LuaTextLayoutInfo* self = getSelf<LuaTextLayoutInfo>(L, 1);
    if (!self || !ScriptValue<int32_t>::get(L, 2, index)) return raiseError(L);
    if (const VQECharLayoutInfo* record = self->getCharLayout(index))
        ScriptValue<VQECharLayoutInfo>::push(L, *record);
    else
        lua_pushnil(L);
    return 1;
}

// ------------------------------------------------------------ vqe_text_layout

int layout_getFamilyName(lua_State* L) {
    ScriptTextLayout* self = getSelf<ScriptTextLayout>(L, 1);
    if (!self) return raiseError(L);
    if (self->hasFamilyName)
        lua_pushlstring(L, self->familyName.data(), self->familyName.size());
    else
        lua_pushnil(L);
    return 1;
}

int layout_setFamilyName(lua_State* L) {
    ScriptTextLayout* self = getSelf<ScriptTextLayout>(L, 1);
    if (!self) return raiseError(L);
    if (lua_isnil(L, 2)) {
        self->hasFamilyName = false;
        self->familyName.clear();
        return 0;
    }
    if (lua_type(L, 2) != LUA_TSTRING) {
        pushArgError(L, 2, "char const *");
        return raiseError(L);
    }
    size_t length = 0;
    const char* s = lua_tolstring(L, 2, &length);
    // Up to the first zero byte, as the record's C string will read it.
    self->familyName.assign(s, strnlen(s, length));
    self->hasFamilyName = true;
    return 0;
}

template <auto M>
void layoutField(ClassBuilder<ScriptTextLayout>& b, const char* name) {
    b.attribute(name, &holderFieldGet<ScriptTextLayout, M>, &holderFieldSet<ScriptTextLayout, M>);
}

// ------------------------------------------------------------ the features' shared operations

template <class F>
int feature_getLuaTextContent(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self) return raiseError(L);
    // The script's instance holds a reference of its own.
    pushShared(L, self->getLuaTextContent());
    return 1;
}

template <class F>
int feature_getTextContent(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self) return raiseError(L);
    pushStrings(L, self->getTextContent());
    return 1;
}

template <class F>
int feature_getTextMaxCount(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->getTextMaxCount());
    return 1;
}

template <class F>
int feature_setMaxCount(lua_State* L) {
    int32_t count = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self || !ScriptValue<int32_t>::get(L, 2, count)) return raiseError(L);
    self->setMaxCount(count);
    return 0;
}

template <class F>
int feature_setLanguage(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self) return raiseError(L);
    {
        std::string language;
        if (stringArg(L, 2, language)) {
            self->setLanguage(language);
            return 0;
        }
    }
    return raiseError(L);
}

template <class F>
int feature_getLanguage(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self) return raiseError(L);
    lua_pushlstring(L, self->getLanguage().data(), self->getLanguage().size());
    return 1;
}

template <class F, bool Show>
int feature_keyboard(lua_State* L) {
    int32_t a = 0, b = 0;
    if (!checkArgCount(L, 4, 4)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self || !ScriptValue<int32_t>::get(L, 2, a) || !ScriptValue<int32_t>::get(L, 3, b)) return raiseError(L);
    {
        std::string text;
        if (stringArg(L, 4, text)) {
            if (Show)
                self->showInputKeyboard(a, b, text);
            else
                self->hideInputKeyboard(a, b, text);
            return 0;
        }
    }
    return raiseError(L);
}

template <class F>
int feature_getRenderProtocol(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self) return raiseError(L);
    pushBaseLuaObject(L, self->getRenderProtocol());
    return 1;
}

template <class F>
int feature_getRootDir(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    F* self = getSelf<F>(L, 1);
    if (!self) return raiseError(L);
    const std::string dir = self->getAbsolutePath();
    lua_pushlstring(L, dir.data(), dir.size());
    return 1;
}

template <class F>
int feature_registerFeature(lua_State* L) {
    lua_pushboolean(L, F::registerFeature() ? 1 : 0);
    return 1;
}

template <class F>
int feature_updateFontPath(lua_State* L) {
    if (!checkArgCount(L, 1, 3)) return raiseError(L);
    if (!getSelf<F>(L, 1)) return raiseError(L);
    return 0;
}

template <class F>
ClassBuilder<F>& textFeatureMethods(ClassBuilder<F>& b) {
    return b.template base<VQEBaseFeature>()
        .method("getLuaTextContent", feature_getLuaTextContent<F>)
        .method("getTextContent", feature_getTextContent<F>)
        .method("getTextMaxCount", feature_getTextMaxCount<F>)
        .method("setMaxCount", feature_setMaxCount<F>)
        .method("setLanguage", feature_setLanguage<F>)
        .method("getLanguage", feature_getLanguage<F>)
        .method("showInputKeyboard", feature_keyboard<F, true>)
        .method("hideInputKeyboard", feature_keyboard<F, false>)
        .method("getRenderProtocol", feature_getRenderProtocol<F>)
        .staticMethod("registerFeature", feature_registerFeature<F>);
}

// ------------------------------------------------------------ Text2DFeature

// pushCommandGenerate(key, codePoints, length, fontSizeRatio, letterSpacing,
// lineWidthRatio, lineHeight, textAlign, textIndent, split) or
// pushCommandGenerate(key, text, layout).
int text2d_pushCommandGenerate(lua_State* L) {
    static const char* const prototypes[] = {
        "VQE::Text2DFeature::pushCommandGenerate(char const *,table,int,float,int,float,float,int,int,int)",
        "VQE::Text2DFeature::pushCommandGenerate(char const *,char const *,vqe_text_layout)"};
    const int argc = lua_gettop(L);
    if (argc != 4 && argc != 11) {
        pushOverloadError(L, prototypes, 2);
        return raiseError(L);
    }
    Text2DFeature* self = getSelf<Text2DFeature>(L, 1);
    if (!self) return raiseError(L);
    if (argc == 4) {
        ScriptTextLayout* layout = getSelf<ScriptTextLayout>(L, 4);
        if (!layout) return raiseError(L);
        {
            std::string key, text;
            if (stringArg(L, 2, key) && stringArg(L, 3, text)) {
                lua_pushnumber(L, self->pushCommandGenerate(key.c_str(), text.c_str(), layout->record()));
                return 1;
            }
        }
        return raiseError(L);
    }
    int32_t length = 0, letterSpacing = 0, textAlign = 0, textIndent = 0, split = 0;
    float fontSizeRatio = 0.f, lineWidthRatio = 0.f, lineHeight = 0.f;
    if (!ScriptValue<int32_t>::get(L, 4, length) || !ScriptValue<float>::get(L, 5, fontSizeRatio) ||
        !ScriptValue<int32_t>::get(L, 6, letterSpacing) || !ScriptValue<float>::get(L, 7, lineWidthRatio) ||
        !ScriptValue<float>::get(L, 8, lineHeight) || !ScriptValue<int32_t>::get(L, 9, textAlign) ||
        !ScriptValue<int32_t>::get(L, 10, textIndent) || !ScriptValue<int32_t>::get(L, 11, split))
        return raiseError(L);
    {
        std::string key;
        std::vector<uint32_t> codePoints;
        if (stringArg(L, 2, key) && codePointsArg(L, 3, length, codePoints)) {
            lua_pushnumber(L, self->pushCommandGenerate(key.c_str(), codePoints.data(), length, fontSizeRatio,
                                                        letterSpacing, lineWidthRatio, lineHeight, textAlign,
                                                        textIndent, split));
            return 1;
        }
    }
    return raiseError(L);
}

int text2d_pushCommandGenerateUTF8(lua_State* L) {
    int32_t letterSpacing = 0, textAlign = 0, textIndent = 0, split = 0;
    float fontSizeRatio = 0.f, lineWidthRatio = 0.f, lineHeight = 0.f;
    if (!checkArgCount(L, 10, 10)) return raiseError(L);
    Text2DFeature* self = getSelf<Text2DFeature>(L, 1);
    if (!self || !ScriptValue<float>::get(L, 4, fontSizeRatio) || !ScriptValue<int32_t>::get(L, 5, letterSpacing) ||
        !ScriptValue<float>::get(L, 6, lineWidthRatio) || !ScriptValue<float>::get(L, 7, lineHeight) ||
        !ScriptValue<int32_t>::get(L, 8, textAlign) || !ScriptValue<int32_t>::get(L, 9, textIndent) ||
        !ScriptValue<int32_t>::get(L, 10, split))
        return raiseError(L);
    {
        std::string key, text;
        if (stringArg(L, 2, key) && stringArg(L, 3, text)) {
            lua_pushnumber(L, self->pushCommandGenerateUTF8(key.c_str(), text.c_str(), fontSizeRatio, letterSpacing,
                                                            lineWidthRatio, lineHeight, textAlign, textIndent,
                                                            split));
            return 1;
        }
    }
    return raiseError(L);
}

int text2d_pushCommandMove(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    Text2DFeature* self = getSelf<Text2DFeature>(L, 1);
    if (!self) return raiseError(L);
    {
        std::string key, newKey;
        if (stringArg(L, 2, key) && stringArg(L, 3, newKey)) {
            lua_pushnumber(L, self->pushCommandMove(key.c_str(), newKey.c_str()));
            return 1;
        }
    }
    return raiseError(L);
}

int text2d_pushCommandRemove(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Text2DFeature* self = getSelf<Text2DFeature>(L, 1);
    if (!self) return raiseError(L);
    {
        std::string key;
        if (stringArg(L, 2, key)) {
            lua_pushnumber(L, self->pushCommandRemove(key.c_str()));
            return 1;
        }
    }
    return raiseError(L);
}

// ------------------------------------------------------------ Text2DV2Feature

int text2dv2_generateBitmapUTF32(lua_State* L) {
    int32_t length = 0;
    int type = 0;
    if (!checkArgCount(L, 6, 6)) return raiseError(L);
    Text2DV2Feature* self = getSelf<Text2DV2Feature>(L, 1);
    if (!self || !ScriptValue<int32_t>::get(L, 4, length)) return raiseError(L);
    ScriptTextLayoutParam* param = getSelf<ScriptTextLayoutParam>(L, 5);
    if (!param || !ScriptValue<int>::get(L, 6, type)) return raiseError(L);
    {
        std::string key;
        std::vector<uint32_t> codePoints;
        if (stringArg(L, 2, key) && codePointsArg(L, 3, length, codePoints)) {
            lua_pushboolean(L, self->generateBitmapUTF32(key, codePoints.data(), length, param->record(),
                                                         static_cast<VQETextBitmapType>(type)));
            return 1;
        }
    }
    return raiseError(L);
}

int text2dv2_generateBitmapUTF8(lua_State* L) {
    int type = 0;
    if (!checkArgCount(L, 5, 5)) return raiseError(L);
    Text2DV2Feature* self = getSelf<Text2DV2Feature>(L, 1);
    if (!self) return raiseError(L);
    ScriptTextLayoutParam* param = getSelf<ScriptTextLayoutParam>(L, 4);
    if (!param || !ScriptValue<int>::get(L, 5, type)) return raiseError(L);
    {
        std::string key, text;
        if (stringArg(L, 2, key) && stringArg(L, 3, text)) {
            lua_pushboolean(L, self->generateBitmapUTF8(key, text.c_str(), param->record(),
                                                        static_cast<VQETextBitmapType>(type)));
            return 1;
        }
    }
    return raiseError(L);
}

int text2dv2_moveRenderCache(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    Text2DV2Feature* self = getSelf<Text2DV2Feature>(L, 1);
    if (!self) return raiseError(L);
    {
        std::string key, newKey;
        if (stringArg(L, 2, key) && stringArg(L, 3, newKey)) {
            lua_pushboolean(L, self->moveRenderCache(key.c_str(), newKey.c_str()));
            return 1;
        }
    }
    return raiseError(L);
}

int text2dv2_removeRenderCache(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Text2DV2Feature* self = getSelf<Text2DV2Feature>(L, 1);
    if (!self) return raiseError(L);
    {
        std::string key;
        if (stringArg(L, 2, key)) {
            lua_pushboolean(L, self->removeRenderCache(key.c_str()));
            return 1;
        }
    }
    return raiseError(L);
}

int text2dv2_getTextLayoutWithKey(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Text2DV2Feature* self = getSelf<Text2DV2Feature>(L, 1);
    if (!self) return raiseError(L);
    {
        std::string key;
        if (stringArg(L, 2, key)) {
            // A copy: a later rendering of the key replaces the filter's record.
            if (LuaTextLayoutInfo* layout = self->getTextLayoutWithKey(key.c_str()))
                ScriptValue<LuaTextLayoutInfo>::push(L, *layout);
            else
                lua_pushnil(L);
            return 1;
        }
    }
    return raiseError(L);
}

}  // namespace

namespace {
void registerTextContentClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    ClassBuilder<LuaTextContent>("VQE::LuaTextContent", "LuaTextContent")
        .shared()
        .method("setTextContent", content_setTextContent)
        .method("removeTextContent", content_removeTextContent)
        .method("getTextContent", content_getTextContent)
        .method("getEntityCount", content_getEntityCount)
        .method("getEntityGUID", content_getEntityGUID)
        .done();
    ClassBuilder<LuaTextLayoutInfo>("VQE::LuaTextLayoutInfo", "LuaTextLayoutInfo")
        .constructor()
        .method("getCount", layoutInfo_getCount)
        .method("getLineCount", layoutInfo_getLineCount)
        .method("getCharLayout", layoutInfo_getCharLayout)
        .done();
    ClassBuilder<ScriptTextLayout> b("vqe_text_layout", "vqe_text_layout");
    b.constructor().notANativePointer();
    layoutField<&vqe_text_layout_st::charSize>(b, "charSize");
    layoutField<&vqe_text_layout_st::letterSpacing>(b, "letterSpacing");
    layoutField<&vqe_text_layout_st::lineWidth>(b, "lineWidth");
    layoutField<&vqe_text_layout_st::lineHeight>(b, "lineHeight");
    layoutField<&vqe_text_layout_st::textAlign>(b, "textAlign");
    layoutField<&vqe_text_layout_st::textIndent>(b, "textIndent");
    layoutField<&vqe_text_layout_st::split>(b, "split");
    layoutField<&vqe_text_layout_st::lineCount>(b, "lineCount");
    b.attribute("familyName", layout_getFamilyName, layout_setFamilyName);
    layoutField<&vqe_text_layout_st::textColor>(b, "textColor");
    layoutField<&vqe_text_layout_st::backColor>(b, "backColor");
    layoutField<&vqe_text_layout_st::isPlaceholder>(b, "isPlaceholder");
    b.done();
}
}  // namespace

void Text2DFeature::registerScriptClass() {
    static bool done = false;
    if (done) return;
    done = true;
    registerTextContentClasses();
    // The render protocol reaches scripts as a chain node.
    ClassBuilder<Text2DFilter>("VQE::Text2DFilter", "Text2DFilter").base<VQEProtocol>().done();
    ClassBuilder<Text2DFeature> b("VQE::Text2DFeature", "Text2DFeature");
    textFeatureMethods(b)
        .method("pushCommandGenerate", text2d_pushCommandGenerate)
        .method("pushCommandGenerateUTF8", text2d_pushCommandGenerateUTF8)
        .method("pushCommandMove", text2d_pushCommandMove)
        .method("pushCommandRemove", text2d_pushCommandRemove)
        .method("updateFontPath", feature_updateFontPath<Text2DFeature>)
        .done();
}

void Text2DV2Feature::registerScriptClass() {
    static bool done = false;
    if (done) return;
    done = true;
    registerTextContentClasses();
    ClassBuilder<Text2DV2Filter>("VQE::Text2DV2Filter", "Text2DV2Filter").base<VQEProtocol>().done();
    ClassBuilder<Text2DV2Feature> b("VQE::Text2DV2Feature", "Text2DV2Feature");
    textFeatureMethods(b)
        .method("generateBitmapUTF32", text2dv2_generateBitmapUTF32)
        .method("generateBitmapUTF8", text2dv2_generateBitmapUTF8)
        .method("moveRenderCache", text2dv2_moveRenderCache)
        .method("removeRenderCache", text2dv2_removeRenderCache)
        .method("getTextLayoutWithKey", text2dv2_getTextLayoutWithKey)
        .method("getRootDir", feature_getRootDir<Text2DV2Feature>)
        .done();
}

}  // namespace VQE
