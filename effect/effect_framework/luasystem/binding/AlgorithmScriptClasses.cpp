#include "effect/effect_framework/luasystem/binding/AlgorithmScriptClasses.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceMesh.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmScriptRecords.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/binding/ScriptRecordArray.h"
#include "effect/effect_framework/luasystem/views/ScriptArray.h"
#include "vision/api/HandApi.h"

namespace VQE {
namespace script {

namespace {

// ------------------------------------------------------------ fitted face meshes

// A mesh as scripts hold it: its arrays copied out of the fitting node.
struct ScriptFaceMeshInfo {
    int32_t id = 0;
    ScriptFloatArray vertex, landmark, param, normal, tangent, bitangent;
    float mvp[16] = {};
    float model[16] = {};

    ScriptFaceMeshInfo() = default;
    explicit ScriptFaceMeshInfo(const face_fitting_mesh_info_st& m)
        : id(m.id),
          vertex(ScriptFloatArray::copyOf(m.vertex, m.vertex_count)),
          landmark(ScriptFloatArray::copyOf(m.landmark, m.landmark_count)),
          param(ScriptFloatArray::copyOf(m.param, m.param_count)),
          normal(ScriptFloatArray::copyOf(m.normal, m.vertex_count)),
          tangent(ScriptFloatArray::copyOf(m.tangent, m.vertex_count)),
          bitangent(ScriptFloatArray::copyOf(m.bitangent, m.vertex_count)) {
        std::copy(std::begin(m.mvp), std::end(m.mvp), mvp);
        std::copy(std::begin(m.model), std::end(m.model), model);
    }
};

struct ScriptFaceMeshConfig {
    int32_t version_code = 0;
    ScriptFloatArray uv;
    ScriptUShortArray flist, landmark_triangle;
    int32_t num_vertex = 0, num_flist = 0, mum_landmark = 0, num_param = 0;

    ScriptFaceMeshConfig() = default;
    explicit ScriptFaceMeshConfig(const face_fitting_mesh_config_st& c)
        : version_code(c.version_code),
          uv(ScriptFloatArray::copyOf(c.uv, c.uv_count)),
          flist(ScriptUShortArray::copyOf(c.flist, c.flist_count)),
          landmark_triangle(ScriptUShortArray::copyOf(c.landmark_triangle, c.landmark_triangle_count)),
          num_vertex(c.num_vertex),
          num_flist(c.num_flist),
          mum_landmark(c.mum_landmark),
          num_param(c.num_param) {}
};

// An array member: the array itself (shared with the record) and its length.
template <auto M>
int arrayMemberGet(lua_State* L) {
    using C = typename MemberTraits<M>::Class;
    using A = typename MemberTraits<M>::Type;
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    pushInstance(L, scriptClassOf<A>(), new A(self->*M), true);
    return 1;
}
template <auto M>
int arrayMemberCount(lua_State* L) {
    using C = typename MemberTraits<M>::Class;
    C* self = getSelf<C>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, (self->*M).size());
    return 1;
}

int meshRecordInfos(lua_State* L) {
    auto* self = getSelf<algorithm_result_face_mesh_st>(L, 1);
    if (!self) return raiseError(L);
    const int count = std::clamp<int32_t>(self->face_mesh_info_count, 0, algorithm_result_face_mesh_st::kMaxFaces);
    auto* arr = new ScriptRecordArray<ScriptFaceMeshInfo>();
    for (int i = 0; i < count; ++i) arr->items->emplace_back(self->face_mesh_info[i]);
    pushInstance(L, scriptClassOf<ScriptRecordArray<ScriptFaceMeshInfo>>(), arr, true);
    return 1;
}

int meshRecordConfig(lua_State* L) {
    auto* self = getSelf<algorithm_result_face_mesh_st>(L, 1);
    if (!self) return raiseError(L);
    if (!self->face_mesh_cfg) {
        lua_pushnil(L);
        return 1;
    }
    pushInstance(L, scriptClassOf<ScriptFaceMeshConfig>(), new ScriptFaceMeshConfig(*self->face_mesh_cfg), true);
    return 1;
}

int faceMeshArrayFromPointer(lua_State* L) { return recordArrayFromPointer<ScriptFaceMeshInfo>(L); }

// ------------------------------------------------------------ hand module result

// The hand slots of the module's result as HandInfo copies (the module's
// segment buffers stay behind): p_hands[0] and p_hands[1], read with hand_count.
int handResultHands(lua_State* L) {
    auto* self = getSelf<vision::HSHandResult>(L, 1);
    if (!self) return raiseError(L);
    auto* arr = new ScriptRecordArray<HandInfo>();
    for (const vision::HSHandInfo& in : self->p_hands) {
        HandInfo out;
        out.id = in.id;
        out.rect = in.rect;
        out.action = in.action;
        out.rot_angle = in.rot_angle;
        out.score = in.score;
        out.rot_angle_bothhand = in.rot_angle_bothhand;
        std::copy(std::begin(in.key_points), std::end(in.key_points), out.key_points);
        std::copy(std::begin(in.key_points_extension), std::end(in.key_points_extension), out.key_points_extension);
        out.seq_action = in.seq_action;
        arr->items->push_back(out);
    }
    pushInstance(L, scriptClassOf<ScriptRecordArray<HandInfo>>(), arr, true);
    return 1;
}

// The image the matting record keeps in the non-real-time mode, or nil.  The
// instance does not own it: when the image goes, the instance is cut loose.
int mattingUnRealTimeModeBuffer(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    auto* self = getSelf<algorithm_result_matting_st>(L, 1);
    if (!self) return raiseError(L);
    pushBaseLuaObject(L, self->getUnRealTimeModeBuffer());
    return 1;
}

}  // namespace

void registerAlgorithmScriptClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ClassBuilder<AIPoint>("AIPoint", "AIPoint")
            .constructor()
            .attribute<&AIPoint::x>("x")
            .attribute<&AIPoint::y>("y")
            .done();
        ClassBuilder<AIRect>("AIRect", "AIRect")
            .constructor()
            .attribute<&AIRect::left>("left")
            .attribute<&AIRect::top>("top")
            .attribute<&AIRect::right>("right")
            .attribute<&AIRect::bottom>("bottom")
            .done();
        ClassBuilder<ZVKeyPoint>("ZVKeyPoint", "ZVKeyPoint")
            .constructor()
            .attribute<&ZVKeyPoint::x>("x")
            .attribute<&ZVKeyPoint::y>("y")
            .attribute<&ZVKeyPoint::is_detect>("is_detect")
            .done();
        ClassBuilder<ZVShape>("ZVShape", "ZVShape")
            .constructor()
            .attribute<&ZVShape::h>("h")
            .attribute<&ZVShape::w>("w")
            .done();
        ClassBuilder<algorithm_result>("algorithm_result", "algorithm_result")
            .constructor()
            .attribute<&algorithm_result::m_type>("m_type")
            .attribute<&algorithm_result::m_timeStamp>("m_timeStamp")
            .done();
        registerRecordArray<AIPoint>("AIPointArray");
        registerRecordArray<ZVKeyPoint>("ZVKeyPointArray");
        registerRecordArray<AIFaceInfoBase>("AIFaceInfoBaseArray");
        registerRecordArray<AIFaceInfoExtra>("AIFaceInfoExtraArray");

        ClassBuilder<AIFaceInfoBase>("AIFaceInfoBase", "AIFaceInfoBase")
            .constructor()
            .attribute<&AIFaceInfoBase::rect>("rect")
            .attribute<&AIFaceInfoBase::score>("score")
            .attribute("points_array", recordArrayFieldGet<&AIFaceInfoBase::points_array>,
                       recordArrayFieldSet<&AIFaceInfoBase::points_array>)
            .attribute<&AIFaceInfoBase::visible_array>("visible_array")
            .attribute<&AIFaceInfoBase::yaw>("yaw")
            .attribute<&AIFaceInfoBase::pitch>("pitch")
            .attribute<&AIFaceInfoBase::roll>("roll")
            .attribute<&AIFaceInfoBase::eye_dist>("eye_dist")
            .attribute<&AIFaceInfoBase::id>("id")
            .attribute<&AIFaceInfoBase::action>("action")
            .attribute<&AIFaceInfoBase::tracking_cnt>("tracking_cnt")
            .done();
        ClassBuilder<AIFaceInfoExtra>("AIFaceInfoExtra", "AIFaceInfoExtra")
            .constructor()
            .attribute<&AIFaceInfoExtra::eye_count>("eye_count")
            .attribute<&AIFaceInfoExtra::eyebrow_count>("eyebrow_count")
            .attribute<&AIFaceInfoExtra::lips_count>("lips_count")
            .attribute<&AIFaceInfoExtra::iris_count>("iris_count")
            .attribute("eye_left", recordArrayFieldGet<&AIFaceInfoExtra::eye_left>,
                       recordArrayFieldSet<&AIFaceInfoExtra::eye_left>)
            .attribute("eye_right", recordArrayFieldGet<&AIFaceInfoExtra::eye_right>,
                       recordArrayFieldSet<&AIFaceInfoExtra::eye_right>)
            .attribute("eyebrow_left", recordArrayFieldGet<&AIFaceInfoExtra::eyebrow_left>,
                       recordArrayFieldSet<&AIFaceInfoExtra::eyebrow_left>)
            .attribute("eyebrow_right", recordArrayFieldGet<&AIFaceInfoExtra::eyebrow_right>,
                       recordArrayFieldSet<&AIFaceInfoExtra::eyebrow_right>)
            .attribute("lips", recordArrayFieldGet<&AIFaceInfoExtra::lips>, recordArrayFieldSet<&AIFaceInfoExtra::lips>)
            .attribute("left_iris", recordArrayFieldGet<&AIFaceInfoExtra::left_iris>,
                       recordArrayFieldSet<&AIFaceInfoExtra::left_iris>)
            .attribute("right_iris", recordArrayFieldGet<&AIFaceInfoExtra::right_iris>,
                       recordArrayFieldSet<&AIFaceInfoExtra::right_iris>)
            .done();
        ClassBuilder<AIFaceInfo>("AIFaceInfo", "AIFaceInfo")
            .constructor()
            .attribute("base_infos", recordArrayFieldGet<&AIFaceInfo::base_infos>,
                       recordArrayFieldSet<&AIFaceInfo::base_infos>)
            .attribute("extra_infos", recordArrayFieldGet<&AIFaceInfo::extra_infos>,
                       recordArrayFieldSet<&AIFaceInfo::extra_infos>)
            .attribute<&AIFaceInfo::face_count>("face_count")
            .done();
        ClassBuilder<HandInfo>("HandInfo", "HandInfo")
            .constructor()
            .attribute<&HandInfo::id>("id")
            .attribute<&HandInfo::rect>("rect")
            .attribute<&HandInfo::action>("action")
            .attribute<&HandInfo::rot_angle>("rot_angle")
            .attribute<&HandInfo::score>("score")
            .attribute<&HandInfo::rot_angle_bothhand>("rot_angle_bothhand")
            .attribute("key_points", recordArrayFieldGet<&HandInfo::key_points>,
                       recordArrayFieldSet<&HandInfo::key_points>)
            .attribute("key_points_extension", recordArrayFieldGet<&HandInfo::key_points_extension>,
                       recordArrayFieldSet<&HandInfo::key_points_extension>)
            .attribute<&HandInfo::seq_action>("seq_action")
            .done();
        registerRecordArray<HandInfo>("HandInfoArray");
        ClassBuilder<vision::HSHandResult>("HandResult", "HandResult")
            .constructor()
            .attribute("p_hands", handResultHands, nullptr)
            .attribute<&vision::HSHandResult::hand_count>("hand_count")
            .done();

        // ---- fitted face meshes
        ClassBuilder<ScriptFaceMeshInfo>("face_fitting_mesh_info_st", "face_fitting_mesh_info_st")
            .notANativePointer()
            .constructor()
            .attribute<&ScriptFaceMeshInfo::id>("id")
            .attribute("vertex", arrayMemberGet<&ScriptFaceMeshInfo::vertex>, nullptr)
            .attribute("vertex_count", arrayMemberCount<&ScriptFaceMeshInfo::vertex>, nullptr)
            .attribute("landmark", arrayMemberGet<&ScriptFaceMeshInfo::landmark>, nullptr)
            .attribute("landmark_count", arrayMemberCount<&ScriptFaceMeshInfo::landmark>, nullptr)
            .attribute("param", arrayMemberGet<&ScriptFaceMeshInfo::param>, nullptr)
            .attribute("param_count", arrayMemberCount<&ScriptFaceMeshInfo::param>, nullptr)
            .attribute<&ScriptFaceMeshInfo::mvp>("mvp")
            .attribute<&ScriptFaceMeshInfo::model>("model")
            .attribute("normal", arrayMemberGet<&ScriptFaceMeshInfo::normal>, nullptr)
            .attribute("tangent", arrayMemberGet<&ScriptFaceMeshInfo::tangent>, nullptr)
            .attribute("bitangent", arrayMemberGet<&ScriptFaceMeshInfo::bitangent>, nullptr)
            .done();
        ClassBuilder<ScriptFaceMeshConfig>("face_fitting_mesh_config_st", "face_fitting_mesh_config_st")
            .notANativePointer()
            .constructor()
            .attribute<&ScriptFaceMeshConfig::version_code>("version_code")
            .attribute("uv", arrayMemberGet<&ScriptFaceMeshConfig::uv>, nullptr)
            .attribute("uv_count", arrayMemberCount<&ScriptFaceMeshConfig::uv>, nullptr)
            .attribute("flist", arrayMemberGet<&ScriptFaceMeshConfig::flist>, nullptr)
            .attribute("flist_count", arrayMemberCount<&ScriptFaceMeshConfig::flist>, nullptr)
            .attribute("landmark_triangle", arrayMemberGet<&ScriptFaceMeshConfig::landmark_triangle>, nullptr)
            .attribute("landmark_triangle_count", arrayMemberCount<&ScriptFaceMeshConfig::landmark_triangle>,
                       nullptr)
            .attribute<&ScriptFaceMeshConfig::num_vertex>("num_vertex")
            .attribute<&ScriptFaceMeshConfig::num_flist>("num_flist")
            .attribute<&ScriptFaceMeshConfig::mum_landmark>("mum_landmark")
            .attribute<&ScriptFaceMeshConfig::num_param>("num_param")
            .done();
        registerRecordArray<ScriptFaceMeshInfo>("faceFittingMeshInfoArray");
        ScriptModule::instance().addFunction("faceFittingMeshInfoArray_frompointer", faceMeshArrayFromPointer);
        ClassBuilder<algorithm_result_face_mesh_st>("algorithm_result_face_mesh_st", "algorithm_result_face_mesh_st")
            .base<BaseLuaObject>()
            .attribute("face_mesh_info", meshRecordInfos, nullptr)
            .attribute<&algorithm_result_face_mesh_st::face_mesh_info_count>("face_mesh_info_count")
            .attribute("face_mesh_cfg", meshRecordConfig, nullptr)
            .attribute<&algorithm_result_face_mesh_st::view_width>("view_width")
            .attribute<&algorithm_result_face_mesh_st::view_height>("view_height")
            .done();
        ClassBuilder<algorithm_image_result_buffer>("algorithm_image_result_buffer", "algorithm_image_result_buffer")
            .base<BaseLuaObject>()
            .done();
        ClassBuilder<algorithm_result_matting_st>("algorithm_result_matting_st", "algorithm_result_matting_st")
            .base<BaseLuaObject>()
            .method("getUnRealTimeModeBuffer", mattingUnRealTimeModeBuffer)
            .done();
    });
}

}  // namespace script
}  // namespace VQE
