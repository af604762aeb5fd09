#include "platform/ar_camera/ScriptedArCamera.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace platform {

namespace {

ScriptedArCamera* s_current = nullptr;

void readFloats(const cJSON* array, float* out, int count) {
    if (!cJSON_IsArray(array)) return;
    for (int i = 0; i < count && i < cJSON_GetArraySize(array); ++i) {
        const cJSON* item = cJSON_GetArrayItem(array, i);
        if (cJSON_IsNumber(item)) out[i] = static_cast<float>(item->valuedouble);
    }
}

vqe_pose readPose(const cJSON* object) {
    vqe_pose pose{};
    pose.rotation[0] = pose.rotation[4] = pose.rotation[8] = 1.0f;
    readFloats(cJSON_GetObjectItemCaseSensitive(object, "rotation"), pose.rotation, 9);
    readFloats(cJSON_GetObjectItemCaseSensitive(object, "translation"), pose.translation, 3);
    return pose;
}

int readInt(const cJSON* object, const char* key, int fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsNumber(item) ? item->valueint : fallback;
}

std::string text(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

ScriptedArCamera::ScriptedArCamera() { s_current = this; }

ScriptedArCamera::~ScriptedArCamera() {
    if (s_current == this) s_current = nullptr;
    for (const void* camera : m_made) delete static_cast<const char*>(camera);
}

bool ScriptedArCamera::load(const std::string& json) {
    cJSON* root = cJSON_ParseWithLength(json.data(), json.size());
    if (!cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return false;
    }
    Script script;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "states")) {
        if (cJSON_IsNumber(item)) script.states.push_back(item->valueint);
    }
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "poses")) script.poses.push_back(readPose(item));
    const cJSON* intrinsics = cJSON_GetObjectItemCaseSensitive(root, "intrinsics");
    if (cJSON_IsArray(intrinsics) && cJSON_GetArraySize(intrinsics) == 4) {
        script.hasIntrinsics = true;
        readFloats(intrinsics, script.intrinsics, 4);
    }
    const cJSON* configuration = cJSON_GetObjectItemCaseSensitive(root, "configuration");
    if (cJSON_IsObject(configuration)) {
        script.hasConfiguration = true;
        script.configuration.kind = readInt(configuration, "kind", 0);
        script.configuration.planeDetection =
            cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(configuration, "planeDetection"));
    }
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "planes")) {
        vqe_plane plane{};
        plane.normal[1] = 1.0f;
        readFloats(cJSON_GetObjectItemCaseSensitive(item, "normal"), plane.normal, 3);
        const cJSON* offset = cJSON_GetObjectItemCaseSensitive(item, "offset");
        if (cJSON_IsNumber(offset)) plane.offset = static_cast<float>(offset->valuedouble);
        readFloats(cJSON_GetObjectItemCaseSensitive(item, "center"), plane.center, 3);
        const cJSON* identifier = cJSON_GetObjectItemCaseSensitive(item, "identifier");
        if (cJSON_IsString(identifier)) {
            std::strncpy(plane.name, identifier->valuestring, sizeof(plane.name) - 1);
        }
        script.planes.push_back(plane);
    }
    script.planeDetected = readInt(root, "planeDetected", 0);
    const cJSON* hit = cJSON_GetObjectItemCaseSensitive(root, "hitTest");
    if (cJSON_IsObject(hit)) {
        script.hitResult = readInt(hit, "result", -1);
        const cJSON* plane = cJSON_GetObjectItemCaseSensitive(hit, "plane");
        if (cJSON_IsString(plane)) script.hitPlane = plane->valuestring;
    }
    script.hitPose = readPose(cJSON_GetObjectItemCaseSensitive(root, "hitPose"));
    const cJSON* specified = cJSON_GetObjectItemCaseSensitive(root, "specifiedPlane");
    if (cJSON_IsObject(specified)) script.specifiedResult = readInt(specified, "result", -1);
    cJSON_Delete(root);

    std::lock_guard<std::mutex> lock(m_mutex);
    m_script = std::move(script);
    m_stateIndex = 0;
    m_poseIndex = 0;
    return true;
}

std::vector<std::string> ScriptedArCamera::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int ScriptedArCamera::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::count_if(m_calls.begin(), m_calls.end(),
                             [&](const std::string& call) { return call.compare(0, prefix.size(), prefix) == 0; }));
}

void ScriptedArCamera::clearCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

int ScriptedArCamera::badUses() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badUses;
}

int ScriptedArCamera::liveCameras() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_live.size());
}

std::string ScriptedArCamera::name(const void* camera) const {
    auto it = std::find(m_made.begin(), m_made.end(), camera);
    if (!camera || it == m_made.end()) return "null";
    return "c" + std::to_string(it - m_made.begin() + 1);
}

bool ScriptedArCamera::use(const char* hook, const void* camera, const std::string& args) {
    m_calls.push_back(std::string(hook) + "(" + name(camera) + (args.empty() ? "" : ", " + args) + ")");
    if (m_live.count(camera)) return true;
    ++m_badUses;
    return false;
}

bool ScriptedArCamera::findPlane(const std::string& identifier, vqe_plane& out) const {
    for (const vqe_plane& plane : m_script.planes) {
        if (identifier == plane.name) {
            out = plane;
            return true;
        }
    }
    return false;
}

void* ScriptedArCamera::cameraCreator(int kind, float x, float y) {
    if (!s_current) return nullptr;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    char* camera = new char(0);
    s.m_made.push_back(camera);
    s.m_live.insert(camera);
    s.m_calls.push_back("cameraCreator(" + std::to_string(kind) + ", " + text(x) + ", " + text(y) + ")");
    return camera;
}

void ScriptedArCamera::cameraDeallocator(void* camera) {
    if (!s_current) return;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (s.use("cameraDeallocator", camera)) s.m_live.erase(camera);
}

int ScriptedArCamera::cameraStateGetter(void* camera) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("cameraStateGetter", camera) || s.m_script.states.empty()) return -1;
    const int state = s.m_script.states[std::min(s.m_stateIndex, s.m_script.states.size() - 1)];
    ++s.m_stateIndex;
    return state;
}

int ScriptedArCamera::cameraPoseGetter(void* camera, vqe_pose* pose) {
    if (!s_current || !pose) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("cameraPoseGetter", camera) || s.m_script.poses.empty()) return -1;
    *pose = s.m_script.poses[std::min(s.m_poseIndex, s.m_script.poses.size() - 1)];
    ++s.m_poseIndex;
    return 0;
}

int ScriptedArCamera::cameraIntrinsicsGetter(void* camera, float* fx, float* fy, float* cx, float* cy) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("cameraIntrinsicsGetter", camera) || !s.m_script.hasIntrinsics) return -1;
    if (fx) *fx = s.m_script.intrinsics[0];
    if (fy) *fy = s.m_script.intrinsics[1];
    if (cx) *cx = s.m_script.intrinsics[2];
    if (cy) *cy = s.m_script.intrinsics[3];
    return 0;
}

int ScriptedArCamera::cameraProjectionGetter(void* camera, float* projection, float, float) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("cameraProjectionGetter", camera) || !projection) return -1;
    std::memset(projection, 0, 16 * sizeof(float));
    return -1;
}

int ScriptedArCamera::planeDetectedChecker(void* camera, vqe_plane*, int32_t*, vqe_pose*,
                                           vqe_AR_effect_touch_data_st*, bool*) {
    if (!s_current) return 0;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("planeDetectedChecker", camera)) return 0;
    return s.m_script.planeDetected;
}

int ScriptedArCamera::planeDetectedCountGetter(void* camera) {
    if (!s_current) return 0;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("planeDetectedCountGetter", camera)) return 0;
    return int(s.m_script.planes.size());
}

int ScriptedArCamera::planeDetectedGetter(void* camera, int index, vqe_plane* plane) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("planeDetectedGetter", camera, std::to_string(index)) || !plane || index < 0 ||
        size_t(index) >= s.m_script.planes.size()) {
        return -1;
    }
    *plane = s.m_script.planes[size_t(index)];
    return 0;
}

int ScriptedArCamera::specifiedPlaneGetter(void* camera, vqe_plane* plane, const char* identifier, vqe_pose* pose,
                                           vqe_AR_effect_touch_data_st*, bool* hit) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("specifiedPlaneGetter", camera, identifier ? identifier : "")) return -1;
    if (s.m_script.specifiedResult != 0) return s.m_script.specifiedResult;
    vqe_plane found{};
    if (!identifier || !s.findPlane(identifier, found)) return -1;
    if (plane) *plane = found;
    if (pose) *pose = s.m_script.hitPose;
    if (hit) *hit = false;
    return 0;
}

int ScriptedArCamera::hitTestPlaneGetter(void* camera, vqe_plane* plane, vqe_pose* pose, float x, float y) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("hitTestPlaneGetter", camera, text(x) + ", " + text(y))) return -1;
    if (s.m_script.hitResult != 0) return s.m_script.hitResult;
    vqe_plane found{};
    if (plane) {
        if (s.findPlane(s.m_script.hitPlane, found)) {
            *plane = found;
        } else {
            plane->name[0] = '\0';
        }
    }
    if (pose) *pose = s.m_script.hitPose;
    return 0;
}

int ScriptedArCamera::anchorAddOrUpdateAction(void* camera, const vqe_slam_anchor* anchor) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    return s.use("anchorAddOrUpdateAction", camera, anchor ? anchor->name : "null") ? 0 : -1;
}

int ScriptedArCamera::anchorRemoveAction(void* camera, const vqe_slam_anchor* anchor) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    return s.use("anchorRemoveAction", camera, anchor ? anchor->name : "null") ? 0 : -1;
}

int ScriptedArCamera::configurationGetter(void* camera, vqe_slam_configuration* configuration) {
    if (!s_current) return -1;
    ScriptedArCamera& s = *s_current;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.use("configurationGetter", camera) || !s.m_script.hasConfiguration || !configuration) return -1;
    *configuration = s.m_script.configuration;
    return 0;
}

int ScriptedArCamera::supportChecker() { return s_current ? 1 : 0; }

}  // namespace platform
