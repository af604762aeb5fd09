#include "effect/asyn_api/MsgHandler.h"

#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/BuiltinSetters.h"
#include "effect/asyn_api/ProtoBufCodec.h"

namespace VQE {

namespace S = BuiltinSetters;

bool MsgHandler::Init() {
    using C = ProtoBufCodec;
    using H = MsgHandler;
#define CALV_REGIST(name) C::Regist<IAsynProto::name, &H::name>(#name)
    CALV_REGIST(vqe_effect_set_intensity);
    CALV_REGIST(vqe_effect_set_adjustment_resource);
    CALV_REGIST(vqe_effect_set_adjustment_intensity);
    CALV_REGIST(vqe_effect_set_beauty);
    CALV_REGIST(vqe_effect_update_beauty);
    CALV_REGIST(vqe_effect_set_buildin_makeup);
    CALV_REGIST(vqe_effect_set_buildin_hdr);
    CALV_REGIST(vqe_effect_set_reshape_face);
    CALV_REGIST(vqe_effect_update_reshape_face);
    CALV_REGIST(vqe_effect_update_reshape_face_intensity);
    CALV_REGIST(vqe_effect_set_music_effect);
    CALV_REGIST(vqe_effect_update_music_effect_volume);
    CALV_REGIST(vqe_effect_switch_color_filter_v2);
    CALV_REGIST(vqe_effect_set_color_filter_v2);
    CALV_REGIST(vqe_effect_switch_color_filter_intensity_v3);
    CALV_REGIST(vqe_effect_set_color_filter_intensity_v3);
    CALV_REGIST(vqe_effect_set_skin_tone_filter);
    CALV_REGIST(vqe_effect_set_audio_recognize_dict);
#undef CALV_REGIST
    return true;
}

int MsgHandler::Process(const google::protobuf::MessageLite& msg) {
    ProtoBufCodec::Handler handler = ProtoBufCodec::Find(msg.GetTypeName());
    if (!handler || !m_target) return -1;
    return handler(*this, msg);
}

int MsgHandler::vqe_effect_set_intensity(const IAsynProto::vqe_effect_set_intensity& m) {
    return S::setIntensity(*m_target, m.intensitytype(), m.fintensity());
}
int MsgHandler::vqe_effect_set_adjustment_resource(const IAsynProto::vqe_effect_set_adjustment_resource& m) {
    return S::setAdjustmentResource(*m_target, m.intensitytype(), m.resource());
}
int MsgHandler::vqe_effect_set_adjustment_intensity(const IAsynProto::vqe_effect_set_adjustment_intensity& m) {
    return S::setAdjustmentIntensity(*m_target, m.vqe_intensity_name(), m.resource(), m.intensity());
}
int MsgHandler::vqe_effect_set_beauty(const IAsynProto::vqe_effect_set_beauty& m) {
    return S::setBeauty(*m_target, m.beauty_name());
}
int MsgHandler::vqe_effect_update_beauty(const IAsynProto::vqe_effect_update_beauty& m) {
    return S::updateBeauty(*m_target, m.fsmoothintensity(), m.fbrightenintensity());
}
int MsgHandler::vqe_effect_set_buildin_makeup(const IAsynProto::vqe_effect_set_buildin_makeup& m) {
    return S::setBuildInMakeup(*m_target, m.strmakeupname());
}
int MsgHandler::vqe_effect_set_buildin_hdr(const IAsynProto::vqe_effect_set_buildin_hdr& m) {
    return S::setBuildInHdr(*m_target, m.filepath());
}
int MsgHandler::vqe_effect_set_reshape_face(const IAsynProto::vqe_effect_set_reshape_face& m) {
    return S::setReshapeFace(*m_target, m.filepath());
}
int MsgHandler::vqe_effect_update_reshape_face(const IAsynProto::vqe_effect_update_reshape_face& m) {
    return S::updateReshapeFace(*m_target, m.fintensity());
}
int MsgHandler::vqe_effect_update_reshape_face_intensity(
    const IAsynProto::vqe_effect_update_reshape_face_intensity& m) {
    return S::updateReshapeFaceIntensity(*m_target, m.eyeintensity(), m.cheekintensity());
}
int MsgHandler::vqe_effect_set_music_effect(const IAsynProto::vqe_effect_set_music_effect&) { return -1; }
int MsgHandler::vqe_effect_update_music_effect_volume(const IAsynProto::vqe_effect_update_music_effect_volume&) {
    return -1;
}
int MsgHandler::vqe_effect_switch_color_filter_v2(const IAsynProto::vqe_effect_switch_color_filter_v2& m) {
    return S::switchColorFilter(*m_target, m.leftfilterpath(), m.rightfilterpath(), m.position());
}
int MsgHandler::vqe_effect_set_color_filter_v2(const IAsynProto::vqe_effect_set_color_filter_v2& m) {
    return S::setColorFilter(*m_target, m.filter_path());
}
int MsgHandler::vqe_effect_switch_color_filter_intensity_v3(
    const IAsynProto::vqe_effect_switch_color_filter_intensity_v3& m) {
    return S::switchColorFilterIntensity(*m_target, m.leftfilterpath(), m.rightfilterpath(), m.position(),
                                         m.leftintensity(), m.rightintensity());
}
int MsgHandler::vqe_effect_set_color_filter_intensity_v3(
    const IAsynProto::vqe_effect_set_color_filter_intensity_v3& m) {
    return S::setColorFilterIntensity(*m_target, m.filter_path(), m.intensity());
}
int MsgHandler::vqe_effect_set_skin_tone_filter(const IAsynProto::vqe_effect_set_skin_tone_filter& m) {
    return S::setSkinToneFilter(*m_target, m.filter_path());
}
int MsgHandler::vqe_effect_set_audio_recognize_dict(const IAsynProto::vqe_effect_set_audio_recognize_dict& m) {
    return S::setAudioRecognizeDict(*m_target, m.pairliststr());
}

}  // namespace VQE
