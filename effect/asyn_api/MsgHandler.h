#pragma once
// Executes decoded asynchronous requests on one engine instance.
//
// Init registers every request type with its handler method in the codec's
// process-wide registry (repeating it changes nothing); Process runs the
// handler of a message's type on this handler's target.  Handlers run on the
// frame thread, one message at a time, and answer 0 or a negative code; the
// sender was answered when the request was queued, so the codes matter only
// between handlers.

#include "effect/asyn_api/AsynMsgTarget.h"

namespace google {
namespace protobuf {
class MessageLite;
}
}  // namespace google

namespace IAsynProto {
class vqe_effect_set_intensity;
class vqe_effect_set_adjustment_resource;
class vqe_effect_set_adjustment_intensity;
class vqe_effect_set_beauty;
class vqe_effect_update_beauty;
class vqe_effect_set_buildin_makeup;
class vqe_effect_set_buildin_hdr;
class vqe_effect_set_reshape_face;
class vqe_effect_update_reshape_face;
class vqe_effect_update_reshape_face_intensity;
class vqe_effect_set_music_effect;
class vqe_effect_update_music_effect_volume;
class vqe_effect_switch_color_filter_v2;
class vqe_effect_set_color_filter_v2;
class vqe_effect_switch_color_filter_intensity_v3;
class vqe_effect_set_color_filter_intensity_v3;
class vqe_effect_set_skin_tone_filter;
class vqe_effect_set_audio_recognize_dict;
}  // namespace IAsynProto

namespace VQE {

class MsgHandler {
public:
    explicit MsgHandler(AsynMsgTarget* target) : m_target(target) {}

    static bool Init();
    // Runs the handler registered for the message's type; an unregistered type is ignored.
    // The handler's answer, or -1 for an ignored message.
    int Process(const google::protobuf::MessageLite& msg);

    int vqe_effect_set_intensity(const IAsynProto::vqe_effect_set_intensity& msg);
    int vqe_effect_set_adjustment_resource(const IAsynProto::vqe_effect_set_adjustment_resource& msg);
    int vqe_effect_set_adjustment_intensity(const IAsynProto::vqe_effect_set_adjustment_intensity& msg);
    int vqe_effect_set_beauty(const IAsynProto::vqe_effect_set_beauty& msg);
    int vqe_effect_update_beauty(const IAsynProto::vqe_effect_update_beauty& msg);
    int vqe_effect_set_buildin_makeup(const IAsynProto::vqe_effect_set_buildin_makeup& msg);
    int vqe_effect_set_buildin_hdr(const IAsynProto::vqe_effect_set_buildin_hdr& msg);
    int vqe_effect_set_reshape_face(const IAsynProto::vqe_effect_set_reshape_face& msg);
    int vqe_effect_update_reshape_face(const IAsynProto::vqe_effect_update_reshape_face& msg);
    int vqe_effect_update_reshape_face_intensity(const IAsynProto::vqe_effect_update_reshape_face_intensity& msg);
    int vqe_effect_set_music_effect(const IAsynProto::vqe_effect_set_music_effect& msg);
    int vqe_effect_update_music_effect_volume(const IAsynProto::vqe_effect_update_music_effect_volume& msg);
    int vqe_effect_switch_color_filter_v2(const IAsynProto::vqe_effect_switch_color_filter_v2& msg);
    int vqe_effect_set_color_filter_v2(const IAsynProto::vqe_effect_set_color_filter_v2& msg);
    int vqe_effect_switch_color_filter_intensity_v3(
        const IAsynProto::vqe_effect_switch_color_filter_intensity_v3& msg);
    int vqe_effect_set_color_filter_intensity_v3(const IAsynProto::vqe_effect_set_color_filter_intensity_v3& msg);
    int vqe_effect_set_skin_tone_filter(const IAsynProto::vqe_effect_set_skin_tone_filter& msg);
    int vqe_effect_set_audio_recognize_dict(const IAsynProto::vqe_effect_set_audio_recognize_dict& msg);

private:
    AsynMsgTarget* m_target;
};

}  // namespace VQE
