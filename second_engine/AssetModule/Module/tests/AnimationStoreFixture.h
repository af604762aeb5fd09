#pragma once
// An ex-json animation store written with the library's own writer: the
// animation "fade" whose one controller takes the float uniform "alpha" from
// 0 to 1 over 2 s.
#include <string>

#include "second_engine/AssetModule/Module/AExJson.h"

namespace ymtest {

inline bool SaveFadeStore(const std::string& path) {
    auto text = [](const char* t) { return YM::AValue(std::string(t)); };
    auto integer = [](int32_t i) {
        YM::AValue v;
        v.SetInt32(i);
        return v;
    };
    YM::AValue field, values, fields, controller, info, infos, animation, animations;
    field.SetMember("paramName", text("alpha"));
    field.SetMember("paramType", text("DT_FLOAT"));
    values.Push(integer(1));
    field.SetMember("paramValue", values);
    fields.Push(field);
    controller.SetMember("name", text("c"));
    controller.SetMember("duration", integer(2));
    controller.SetMember("srcRatio", integer(0));
    controller.SetMember("dstRatio", integer(1));
    controller.SetMember("paramField", fields);
    info.SetMember("beginTime", integer(0));
    info.SetMember("materialController", controller);
    infos.Push(info);
    animation.SetMember("name", text("fade"));
    animation.SetMember("duration", integer(10));
    animation.SetMember("animationInfo", infos);
    animations.Push(animation);
    YM::AExJson json;
    json.root.SetMember("name", text("store"));
    json.root.SetMember("animations", animations);
    return json.Save(path.c_str());
}

}  // namespace ymtest
