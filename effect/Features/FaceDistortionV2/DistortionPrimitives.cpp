#include "effect/Features/FaceDistortionV2/DistortionPrimitives.h"

#include <map>
#include <mutex>

namespace VQE {

namespace {

// Every block redefines PARAM as its own uniform array.
constexpr const char* kParamHeader =
    "#ifdef PARAM\n"
    "#undef PARAM\n"
    "#endif\n"
    "#define PARAM paramNameToReplace\n";

// Opens the ellipse test: the working coordinate relative to the stretched
// centre, turned into the ellipse's frame (v * mat2 turns by -ang), and its
// ellipse measure `dist` (1 on the boundary).
std::string opening(const char* angle, const char* enable) {
    return std::string("if (") + enable + " != 0.0) {\n"
           "    highp float ang = " + angle + ";\n"
           "    highp mat2 toEllipse = mat2(cos(ang), sin(ang), -sin(ang), cos(ang));\n"
           "    highp vec2 centreToUse = vec2(PARAM[0].x, PARAM[0].y * aspectRatio + 0.5 - 0.5 * aspectRatio);\n"
           "    highp vec2 distv = (textureCoordinateToUse - centreToUse) * toEllipse;\n"
           "    highp vec2 radius = PARAM[0].zw;\n"
           "    highp float dist = distv.x * distv.x / (radius.x * radius.x) + distv.y * distv.y / (radius.y * radius.y);\n"
           "    if (dist < 1.0) {\n";
}

// Turns distv back to the frame and makes it the new coordinate.
constexpr const char* kClosing =
    "        textureCoordinateToUse = vec2(distv.x * cos(ang) - distv.y * sin(ang),\n"
    "                                      distv.x * sin(ang) + distv.y * cos(ang)) + centreToUse;\n"
    "    }\n"
    "}\n";

constexpr const char* kClosingNoTurn =
    "    }\n"
    "}\n";

// The profile 1 - s*smoothstep(min, mid, d) + s*smoothstep(mid, max, d),
// limited by the sign flag to the half-planes it names (a zero flag on both
// axes keeps the whole ellipse).
constexpr const char* kBulgePercent =
    "        highp vec2 scale = PARAM[1].xy;\n"
    "        highp float uMin = PARAM[1].z;\n"
    "        highp float uMax = PARAM[1].w;\n"
    "        highp float mid = (uMin + uMax) * 0.5;\n"
    "        highp vec2 percent = 1.0 - scale * smoothstep(uMin, mid, dist) + scale * smoothstep(mid, uMax, dist);\n"
    "        highp vec2 flag = sign(PARAM[2].xy * distv);\n"
    "        flag = 1.0 - length(sign(PARAM[2].xy)) + flag * (flag + 1.0) * 0.5;\n"
    "        percent = (percent - 1.0) * flag + 1.0;\n";

// Squared profile: the centre is sampled nearer (magnified).
constexpr const char* kBulgeBody = "        distv = distv * percent * percent;\n";
// Inverse profile: the centre is sampled farther (shrunk).
constexpr const char* kPinchBody = "        distv = distv / percent;\n";

// Pulls the coordinate towards the stretched target by (1 - dist)^curve.
constexpr const char* kShiftBody =
    "        highp vec2 targetToUse = vec2(PARAM[1].z, PARAM[1].w * aspectRatio + 0.5 - 0.5 * aspectRatio);\n"
    "        highp float percent = pow(1.0 - dist, PARAM[1].x);\n"
    "        textureCoordinateToUse = textureCoordinateToUse - percent * PARAM[1].y * (targetToUse - centreToUse);\n";

// Turns by an angle that grows outwards, then rescales onto the original
// ellipse measure (the centre itself stays where it is).
constexpr const char* kTwistBody =
    "        highp float uMin = PARAM[1].z;\n"
    "        highp float uMax = PARAM[1].w;\n"
    "        highp float mid = (uMin + uMax) * 0.5;\n"
    "        highp float t = (PARAM[1].x * smoothstep(mid, uMax, dist) - PARAM[1].x * smoothstep(uMin, mid, dist)) / radians(360.0);\n"
    "        highp vec2 turned = vec2(distv.x * cos(t) + distv.y * sin(t), -distv.x * sin(t) + distv.y * cos(t));\n"
    "        highp float dist2 = turned.x * turned.x / (radius.x * radius.x) + turned.y * turned.y / (radius.y * radius.y);\n"
    "        distv = dist2 > 0.0 ? turned * (dist / dist2) : turned;\n";

// Piecewise power profile over the ring between range min and max, with a
// start scale at the inner edge and a breakpoint between two exponents.
constexpr const char* kBulgeExBody =
    "        highp vec2 scale = PARAM[1].xy;\n"
    "        highp float uMin = PARAM[1].z;\n"
    "        highp float uMax = PARAM[1].w;\n"
    "        highp vec2 flag = sign(PARAM[2].xy * distv);\n"
    "        flag = 1.0 - length(sign(PARAM[2].xy)) + flag * (flag + 1.0) * 0.5;\n"
    "        highp vec2 newCentre = vec2(0.0);\n"
    "        if (uMin > 0.0 && dist > 0.0) {\n"
    "            newCentre = distv * uMin * inversesqrt(dist);\n"
    "            distv = distv - newCentre;\n"
    "        }\n"
    "        highp float d = smoothstep(uMin, uMax, sqrt(dist));\n"
    "        d = d * d;\n"
    "        highp vec2 percent = vec2(1.0);\n"
    "        if (d > 0.0) {\n"
    "            highp vec4 inv = 1.0 / PARAM[4];\n"
    "            highp vec4 sp = 1.0 - pow(1.0 - vec4(scale, scale), inv);\n"
    "            highp vec2 s0 = 1.0 - pow(1.0 - PARAM[3].xy, inv.xy);\n"
    "            if (d >= PARAM[3].z) percent.x = pow(1.0 - sp.z + sp.z * (d - PARAM[3].z) / (1.0 - PARAM[3].z), PARAM[4].z);\n"
    "            else percent.x = pow(1.0 - s0.x + d * (s0.x - sp.x) / PARAM[3].z, PARAM[4].x);\n"
    "            if (d >= PARAM[3].w) percent.y = pow(1.0 - sp.w + sp.w * (d - PARAM[3].w) / (1.0 - PARAM[3].w), PARAM[4].w);\n"
    "            else percent.y = pow(1.0 - s0.y + d * (s0.y - sp.y) / PARAM[3].w, PARAM[4].y);\n"
    "            percent = (percent - 1.0) * flag + 1.0;\n"
    "        }\n"
    "        distv = distv * percent + newCentre;\n";

// Solves for the scale k that takes the ray from the target through this
// point to the ellipse boundary, so the boundary stays and the centre's
// content lands on the target.  At the target itself (a = 0) nothing moves.
constexpr const char* kStretchBody =
    "        highp vec2 targetToUse = vec2(PARAM[1].x, PARAM[1].y * aspectRatio + 0.5 - 0.5 * aspectRatio);\n"
    "        highp vec2 targetv = (targetToUse - centreToUse) * toEllipse;\n"
    "        highp vec2 vt = targetv / radius;\n"
    "        highp vec2 vk = (distv - targetv) / radius;\n"
    "        highp float a = dot(vk, vk);\n"
    "        highp float b = 2.0 * dot(vt, vk);\n"
    "        highp float c = dot(vt, vt) - 1.0;\n"
    "        highp float disc = b * b - 4.0 * a * c;\n"
    "        if (a > 0.0 && disc >= 0.0) {\n"
    "            highp float k = (-b + sqrt(disc)) / (2.0 * a);\n"
    "            if (k > 0.0) distv = (targetv + (distv - targetv) * k) / k;\n"
    "        }\n";

std::string replaceName(std::string text, const std::string& name) {
    const std::string key = "paramNameToReplace";
    const size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), name);
    return text;
}

std::map<int, DistortionFactory::Creator>& creators() {
    static std::map<int, DistortionFactory::Creator> map;
    return map;
}

std::mutex& creatorsMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

DistortionBase::~DistortionBase() = default;

std::string DistortionBase::GetUniformString() const {
    return "uniform highp vec4 " + m_params.name + "[" + std::to_string(GetUniformUsed()) + "];\n";
}

void DistortionBase::SetIdx(unsigned index) {
    m_idx = index;
    m_params.name = "param" + std::to_string(index);
}

void DistortionBase::set(int pos, float value) {
    if (m_params.buffer && pos >= 0 && pos < m_params.count) m_params.buffer[static_cast<size_t>(pos)] = value;
}

bool DistortionBase::makeBuffer(const float* defaults, int count) {
    m_params.count = count;
    m_params.buffer.reset(new float[static_cast<size_t>(count)]);
    for (int i = 0; i < count; ++i) m_params.buffer[static_cast<size_t>(i)] = defaults[i];
    return true;
}

bool Bulge::initParamBuf() {
    static const float defaults[12] = {0.5f, 0.5f, 0.25f, 0.25f, 0.5f, 0.5f, -1.f, 1.f, 0.f, 0.f, 0.f, 1.f};
    return makeBuffer(defaults, 12);
}

std::string Bulge::fromTemplate(const char* body) const {
    return replaceName(std::string(kParamHeader) + opening("PARAM[2].z", "PARAM[2].w") + body + kClosing,
                       m_params.name);
}

std::string Bulge::GetFilterString() const { return fromTemplate((std::string(kBulgePercent) + kBulgeBody).c_str()); }

std::string Pinch::GetFilterString() const { return fromTemplate((std::string(kBulgePercent) + kPinchBody).c_str()); }

std::string Shift::GetFilterString() const {
    // The shift moves the coordinate itself; distv is not turned back.
    return replaceName(std::string(kParamHeader) + opening("PARAM[2].z", "PARAM[2].w") + kShiftBody + kClosingNoTurn,
                       m_params.name);
}

std::string Twist::GetFilterString() const { return fromTemplate(kTwistBody); }

bool BulgeEx::initParamBuf() {
    static const float defaults[20] = {0.5f, 0.5f, 0.25f, 0.25f, 0.5f, 0.5f, -1.f, 1.f, 0.f, 0.f,
                                       0.f,  1.f,  0.5f,  0.5f,  0.8f, 0.8f, 2.f,  2.f, 2.f, 2.f};
    return makeBuffer(defaults, 20);
}

void BulgeEx::SetParamsEx(const float* params) {
    if (!params) return;
    for (int i = 0; i < 8; ++i) set(12 + i, params[i]);
}

std::string BulgeEx::GetFilterString() const { return fromTemplate(kBulgeExBody); }

bool Stretch::initParamBuf() {
    static const float defaults[8] = {0.5f, 0.5f, 0.25f, 0.25f, 0.5f, 0.5f, 0.f, 1.f};
    return makeBuffer(defaults, 8);
}

std::string Stretch::GetFilterString() const {
    return replaceName(std::string(kParamHeader) + opening("PARAM[1].z", "PARAM[1].w") + kStretchBody + kClosing,
                       m_params.name);
}

void DistortionFactory::registerDistortion(int type, Creator creator) {
    if (!creator) return;
    std::lock_guard<std::mutex> lock(creatorsMutex());
    creators().emplace(type, creator);
}

DistortionBase* DistortionFactory::createDistortion(int type) {
    Creator creator = nullptr;
    {
        std::lock_guard<std::mutex> lock(creatorsMutex());
        const auto it = creators().find(type);
        if (it != creators().end()) creator = it->second;
    }
    return creator ? creator() : nullptr;
}

}  // namespace VQE
