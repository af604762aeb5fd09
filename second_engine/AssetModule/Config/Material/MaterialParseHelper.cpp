#include "second_engine/AssetModule/Config/Material/MaterialParseHelper.h"

#include <utility>

namespace QuorEngine {

namespace {

template <class T, size_t N>
T lookup(const std::pair<const char*, T> (&table)[N], const std::string& name, T otherwise) {
    for (const auto& entry : table)
        if (name == entry.first) return entry.second;
    return otherwise;
}

}  // namespace

VRC::WrapMode MaterialParseHelper::toWrapMode(const std::string& name) {
    static const std::pair<const char*, VRC::WrapMode> table[] = {
        {"WM_CLAMP", VRC::WM_CLAMP}, {"WM_REPEAT", VRC::WM_REPEAT}, {"WM_MIRROR", VRC::WM_MIRROR}};
    return lookup(table, name, VRC::WM_CLAMP);
}

VRC::FilterMode MaterialParseHelper::toFilterMode(const std::string& name) {
    static const std::pair<const char*, VRC::FilterMode> table[] = {
        {"FM_NEAREST", VRC::FM_NEAREST},
        {"FM_LINEAR", VRC::FM_LINEAR},
        {"FM_NEAREST_MIPMAP_NEAREST", VRC::FM_NEAREST_MIPMAP_NEAREST},
        {"FM_NEAREST_MIPMAP_LINEAR", VRC::FM_NEAREST_MIPMAP_LINEAR},
        {"FM_LINEAR_MIPMAP_NEAREST", VRC::FM_LINEAR_MIPMAP_NEAREST},
        {"FM_LINEAR_MIPMAP_LINEAR", VRC::FM_LINEAR_MIPMAP_LINEAR},
        {"FM_MAX_ANISOTROPIC_FILTER", VRC::FM_MAX_ANISOTROPIC_FILTER},
        {"FM_DISABLE_ANISOTROPIC_FILTER", VRC::FM_DISABLE_ANISOTROPIC_FILTER}};
    return lookup(table, name, VRC::FM_LINEAR);
}

VRC::CompareFunction MaterialParseHelper::toCompareFunc(const std::string& name) {
    static const std::pair<const char*, VRC::CompareFunction> table[] = {
        {"DF_NEVER", VRC::DF_NEVER},       {"DF_LESS", VRC::DF_LESS},         {"DF_EQUAL", VRC::DF_EQUAL},
        {"DF_LEQUAL", VRC::DF_LEQUAL},     {"DF_GREATER", VRC::DF_GREATER},   {"DF_NOTEQUAL", VRC::DF_NOTEQUAL},
        {"DF_GEQUAL", VRC::DF_GEQUAL},     {"DF_ALWAYS", VRC::DF_ALWAYS}};
    return lookup(table, name, VRC::DF_NEVER);
}

VRC::RenderFaceMode MaterialParseHelper::toRenderFaceMode(const std::string& name) {
    static const std::pair<const char*, VRC::RenderFaceMode> table[] = {
        {"RFM_BACK", VRC::RFM_BACK}, {"RFM_FRONT", VRC::RFM_FRONT}, {"RFM_FRONT_AND_BACK", VRC::RFM_FRONT_AND_BACK}};
    return lookup(table, name, VRC::RFM_BACK);
}

VRC::BlendFactor MaterialParseHelper::toBlendFactor(const std::string& name) {
    static const std::pair<const char*, VRC::BlendFactor> table[] = {
        {"BF_ZERO", VRC::BF_ZERO},
        {"BF_ONE", VRC::BF_ONE},
        {"BF_SRC_COLOR", VRC::BF_SRC_COLOR},
        {"BF_ONE_MINUS_SRC_COLOR", VRC::BF_ONE_MINUS_SRC_COLOR},
        {"BF_DST_COLOR", VRC::BF_DST_COLOR},
        {"BF_ONE_MINUS_DST_COLOR", VRC::BF_ONE_MINUS_DST_COLOR},
        {"BF_SRC_ALPHA", VRC::BF_SRC_ALPHA},
        {"BF_ONE_MINUS_SRC_ALPHA", VRC::BF_ONE_MINUS_SRC_ALPHA},
        {"BF_DST_ALPHA", VRC::BF_DST_ALPHA},
        {"BF_ONE_MINUS_DST_ALPHA", VRC::BF_ONE_MINUS_DST_ALPHA}};
    return lookup(table, name, VRC::BF_ZERO);
}

VRC::BlendEquation MaterialParseHelper::toBlendEquation(const std::string& name) {
    static const std::pair<const char*, VRC::BlendEquation> table[] = {
        {"BE_FUNC_ADD", VRC::BE_FUNC_ADD},
        {"BE_FUNC_SUBTRACT", VRC::BE_FUNC_SUBTRACT},
        {"BE_FUNC_REVERSE_SUBTRACT", VRC::BE_FUNC_REVERSE_SUBTRACT},
        {"BE_MIN", VRC::BE_MIN},
        {"BE_MAX", VRC::BE_MAX}};
    return lookup(table, name, VRC::BE_FUNC_ADD);
}

VRC::BlendType MaterialParseHelper::toBlendType(const std::string& name) {
    static const std::pair<const char*, VRC::BlendType> table[] = {
        {"BT_TRANSPARENT_ALPHA", VRC::BT_TRANSPARENT_ALPHA},
        {"BT_TRANSPARENT_COLOUR", VRC::BT_TRANSPARENT_COLOUR},
        {"BT_MODULATE", VRC::BT_MODULATE},
        {"BT_ADDTIVE", VRC::BT_ADDTIVE},
        {"BT_REPLACE", VRC::BT_REPLACE}};
    return lookup(table, name, VRC::BT_TRANSPARENT_ALPHA);
}

VRC::StencilFace MaterialParseHelper::toStencilFace(const std::string& name) {
    static const std::pair<const char*, VRC::StencilFace> table[] = {{"SF_FACE_FRONT", VRC::SF_FACE_FRONT},
                                                                     {"SF_FACE_BACK", VRC::SF_FACE_BACK}};
    return lookup(table, name, VRC::SF_FACE_FRONT);
}

VRC::StencilOperations MaterialParseHelper::toStencilOperation(const std::string& name) {
    static const std::pair<const char*, VRC::StencilOperations> table[] = {
        {"SO_KEEP", VRC::SO_KEEP},     {"SO_ZERO", VRC::SO_ZERO},         {"SO_INCR", VRC::SO_INCR},
        {"SO_DECR", VRC::SO_DECR},     {"SO_INVERT", VRC::SO_INVERT},     {"SO_REPLACE", VRC::SO_REPLACE},
        {"SO_INCR_WRAP", VRC::SO_INCR_WRAP}, {"SO_DECR_WRAP", VRC::SO_DECR_WRAP}};
    return lookup(table, name, VRC::SO_KEEP);
}

BindingType MaterialParseHelper::toAutoLinkType(const std::string& name) {
    return bindingTypeFromName(name);
}

}  // namespace QuorEngine
