#include "vision/modules/action_detection/src/ActionDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "inference/core/Thrustor.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace action_detection {

namespace {

struct SetTable {
    std::vector<std::string> joints;
    std::vector<double> sigmas10;
    std::vector<LimbItem> limbs;
};

const SetTable& cocoTable() {
    static const SetTable t = {
        {"Nose", "Leye", "Reye", "Lear", "Rear", "Lsh", "Rsh", "Lelb", "Relb", "Lwri", "Rwri", "Lhip", "Rhip", "Lknee",
         "Rknee", "Lank", "Rank"},
        {0.26, 0.25, 0.25, 0.35, 0.35, 0.79, 0.79, 0.72, 0.72, 0.62, 0.62, 1.07, 1.07, 0.87, 0.87, 0.89, 0.89},
        {{"Relb", "Rsh", "Relb"}, {"Rwri", "Relb", "Rwri"}, {"Lelb", "Lsh", "Lelb"}, {"Lwri", "Lelb", "Lwri"},
         {"Rknee", "Rhip", "Rknee"}, {"Rank", "Rknee", "Rank"}, {"Lknee", "Lhip", "Lknee"}, {"Lank", "Lknee", "Lank"},
         {"Reye", "Nose", "Reye"}, {"Rear", "Reye", "Rear"}, {"Leye", "Nose", "Leye"}, {"Lear", "Leye", "Lear"}}};
    return t;
}

const SetTable& cpmTable() {
    static const SetTable t = {
        {"Nose", "Neck", "Rsh", "Relb", "Rwri", "Lsh", "Lelb", "Lwri", "Rhip", "Rknee", "Rank", "Lhip", "Lknee", "Lank",
         "Reye", "Leye", "Rear", "Lear"},
        {0.26, 0.26, 0.79, 0.72, 0.62, 0.79, 0.72, 0.62, 1.07, 0.87, 0.89, 1.07, 0.87, 0.89, 0.25, 0.25, 0.35, 0.35},
        {{"Rsh", "Neck", "Rsh"}, {"Lsh", "Neck", "Lsh"}, {"Relb", "Rsh", "Relb"}, {"Rwri", "Relb", "Rwri"},
         {"Lelb", "Lsh", "Lelb"}, {"Lwri", "Lelb", "Lwri"}, {"Rhip", "Neck", "Rhip"}, {"Rknee", "Rhip", "Rknee"},
         {"Rank", "Rknee", "Rank"}, {"Lhip", "Neck", "Lhip"}, {"Lknee", "Lhip", "Lknee"}, {"Lank", "Lknee", "Lank"},
         {"Nose", "Neck", "Nose"}, {"Reye", "Nose", "Reye"}, {"Rear", "Reye", "Rear"}, {"Leye", "Nose", "Leye"},
         {"Lear", "Leye", "Lear"}}};
    return t;
}

const JonitSet& setNamed(const std::string& name) {
    static const JonitSet coco = [] {
        JonitSet s;
        s.init_set_by_name("coco");
        return s;
    }();
    static const JonitSet cpm = [] {
        JonitSet s;
        s.init_set_by_name("cpm");
        return s;
    }();
    return name == "coco" ? coco : cpm;
}

uint64_t bitOf(const std::string& label, int type) {
    static const std::pair<const char*, uint64_t> statics[] = {
        {"strong_L", 1},  {"strong_R", 2}, {"T-shape", 4},          {"swag-L", 8},           {"swag-R", 16},
        {"moe-L", 32},    {"moe-R", 64},   {"half-heart-L", 1024}, {"half-heart-R", 2048}};
    static const std::pair<const char*, uint64_t> sequences[] = {
        {"arm_circling", 128}, {"stomping", 256}, {"pushing_outward", 512}};
    if (type == AD_MODEL_STATIC) {
        for (const auto& e : statics)
            if (label == e.first) return e.second;
    } else {
        for (const auto& e : sequences)
            if (label == e.first) return e.second;
    }
    return 0;
}

constexpr int kWindows[3] = {5, 20, 30};
constexpr int kSampleLength = 20;
constexpr size_t kInputFloats = size_t(ActionPreprocessing::kJoints) * ActionPreprocessing::kChannels *
                                ActionPreprocessing::kFrames;  // 1700

}  // namespace

void JonitSet::init_set_by_name(const std::string& setName) {
    const SetTable* t = setName == "coco" ? &cocoTable() : setName == "cpm" ? &cpmTable() : nullptr;
    joints.clear();
    limbs.clear();
    sigmas.clear();
    weights.clear();
    if (!t) {
        VorpaLog("Unknown JointSet name [%s]\n", setName.c_str());
        return;
    }
    name = setName;
    joints = t->joints;
    limbs = t->limbs;
    for (double s : t->sigmas10) sigmas.push_back(s * 0.1);
    if (setName == "cpm")
        weights = {{"Rsh", 0.5f},   {"Lsh", 0.5f},  {"Relb", 1.0f},  {"Rwri", 1.0f}, {"Lelb", 1.0f},  {"Lwri", 1.0f},
                   {"Pelvis", 2.0f}, {"Rhip", 0.4f}, {"Rknee", 1.7f}, {"Rank", 1.7f}, {"Lhip", 0.4f},  {"Lknee", 1.7f},
                   {"Lank", 1.7f},  {"Nose", 1.0f}, {"Reye", 0.2f},  {"Rear", 0.2f}, {"Leye", 0.2f},  {"Lear", 0.2f}};
}

int JonitSet::get_joint_index(const std::string& joint) const {
    const auto it = std::find(joints.begin(), joints.end(), joint);
    return it == joints.end() ? -1 : int(it - joints.begin());
}

const JonitSet& joint_set() { return setNamed("coco"); }

bool HistoryQue::is_full() const {
    if (length() > m_max) {
        VorpaLog("len =%d,max_len=%d\n", length(), m_max);
        VorpaLog("HistoryQue length is longer than max_len!, please check..\n");
    }
    return length() >= m_max;
}

int HistoryQue::push_and_pop(const JointFrame& frame) {
    if (is_full() && !m_frames.empty()) m_frames.pop_front();
    m_frames.push_back(frame);
    return 0;
}

void HistoryQue::get_elems(int first, int last, std::vector<JointFrame>& out) const {
    for (int i = std::max(first, 0); i <= last && i < length(); ++i) out.push_back(m_frames[size_t(i)]);
}

int convert_joints(const JonitSet& from, const JonitSet& to, const JointFrame& frame, JointFrame& out) {
    out.clear();
    for (const std::string& name : to.joints) {
        const int i = from.get_joint_index(name);
        if (i >= 0 && size_t(i) < frame.size() && frame[size_t(i)].detected)
            out.push_back(frame[size_t(i)]);
        else
            out.push_back(JointPoint());
    }
    return 0;
}

void sample_to_length(const std::vector<JointFrame>& clip, std::vector<JointFrame>& out, int length) {
    out.clear();
    if (clip.empty() || length <= 0) return;
    const float step = length > 1 ? float(clip.size() - 1) / float(length - 1) : 0.f;
    for (int i = 0; i < length; ++i) out.push_back(clip[std::min(size_t(step * float(i)), clip.size() - 1)]);
}

void compute_mid_point(const JointFrame& frame, const std::vector<int>& joints, JointPoint& out) {
    float sx = 0.f, sy = 0.f;
    int n = 0;
    bool all = true;
    for (int j : joints) {
        if (j < 0 || size_t(j) >= frame.size() || !frame[size_t(j)].detected) {
            all = false;
            continue;
        }
        sx += frame[size_t(j)].x;
        sy += frame[size_t(j)].y;
        ++n;
    }
    if (all && n > 0)
        out = {sx / float(n), sy / float(n), true};
    else
        out = {sx, sy, false};
}

void get_normal_param(const JointFrame& coco, JointFrame& out) {
    const JonitSet& s = joint_set();
    const int lhip = s.get_joint_index("Lhip"), rhip = s.get_joint_index("Rhip");
    const int lsh = s.get_joint_index("Lsh"), rsh = s.get_joint_index("Rsh");
    JointPoint h, t;
    compute_mid_point(coco, {lhip, rhip}, h);
    compute_mid_point(coco, {lhip, rhip, lsh, rsh}, t);
    const bool both = h.detected && t.detected;
    const float scale = both ? std::hypot(h.x - t.x, h.y - t.y) : 1.f;
    out = {{h.x, h.y, both}, {scale, scale, both}};
}

void normalize_points(const JointFrame& frame, const JointPoint& c, int centreFlag, JointFrame& out, float scale) {
    out.clear();
    const float inv = 1.f / scale;
    for (const JointPoint& p : frame) {
        if ((centreFlag & 1) && p.detected)
            out.push_back({inv * (p.x - c.x), inv * (p.y - c.y), true});
        else
            out.push_back(JointPoint());
    }
}

int ActionPreprocessing::action_preprocessing(const std::vector<JointFrame>& clip) {
    if (clip.empty()) {
        VorpaLog("check get_first_valid_normal_param logic\n");
        return -1;
    }
    JointFrame param;
    for (const JointFrame& f : clip) {
        get_normal_param(f, param);
        if (param[0].detected && param[1].detected) break;
    }
    JointPoint C = param[0];
    float S = param[1].x;
    JointFrame P(static_cast<size_t>(kJoints));
    if (m_data.size() != kInputFloats) m_data.assign(kInputFloats, 0.f);
    for (size_t j = 0; j < clip.size() && j < size_t(kFrames); ++j) {
        JointFrame own;
        get_normal_param(clip[j], own);
        if (own[0].detected) {
            C.x = m_factor * own[0].x + (1.f - m_factor) * C.x;
            C.y = m_factor * own[0].y + (1.f - m_factor) * C.y;
        }
        if (own[1].detected) S = m_factor * own[1].x + (1.f - m_factor) * S;
        JointFrame N;
        normalize_points(clip[j], C, 1, N, S);
        N.resize(size_t(kJoints));
        for (int k = 0; k < kJoints; ++k) {
            float* v = m_data.data() + (j * kJoints + size_t(k)) * kChannels;
            const JointPoint& n = N[size_t(k)];
            const JointPoint& p = P[size_t(k)];
            v[0] = n.x;
            v[1] = n.y;
            v[2] = n.detected ? 1.f : 0.f;
            const bool moving = n.detected && p.detected;
            v[3] = moving ? n.x - p.x : 0.f;
            v[4] = moving ? n.y - p.y : 0.f;
        }
        P = N;
    }
    return 0;
}

const char* const TembaroActionDetector::kLabels[4] = {" ", "arm_circling", "stomping", "pushing_outward"};

TembaroActionDetector::TembaroActionDetector() = default;
TembaroActionDetector::~TembaroActionDetector() = default;

int TembaroActionDetector::init_model(const std::string& path) {
    unsigned char* buf = nullptr;
    int len = 0;
    const int r = ReadFileToBuf(path.c_str(), &buf, len);
    if (r != 0) return r;
    const int loaded = init_model_from_buf(buf, size_t(len));
    std::free(buf);
    return loaded;
}

int TembaroActionDetector::init_model_from_buf(const unsigned char* buffer, size_t length) {
    package::ModelPackage pkg(package::packageKey("action_detection"));
    if (!buffer || length > size_t(INT32_MAX) ||
        pkg.InitFromBuf(reinterpret_cast<const char*>(buffer), int(length)) != 0) {
        VorpaLog("InitModel failed");
        return -5;
    }
    std::map<std::string, std::string> entry;
    const int extracted = pkg.Extract("actdet", entry);
    if (!entry.count("config") || !entry.count("weight")) {
        VorpaLog("Model you provide neither contain config nor weight");
        return -5;
    }
    if (extracted != 0) return -101;
    if (!m_net) m_net.reset(new (std::nothrow) brevalto::Thrustor());
    if (!m_net) return -108;
    const std::string& w = entry["weight"];
    if (m_net->CreateNet(entry["config"].c_str(), reinterpret_cast<const signed char*>(w.data()), int64_t(w.size()),
                         {"prob"}) != 0)
        return -5;
    return 0;
}

bool TembaroActionDetector::classify(const std::vector<float>& input, std::vector<float>& prob) const {
    if (!m_net || input.size() != kInputFloats) return false;
    const brevalto::LayerOutput in = m_net->Extract("data");
    if (!in.data || in.type != 4 || size_t(in.num) * in.width * in.height * in.channel < kInputFloats) return false;
    std::memcpy(in.data, input.data(), kInputFloats * sizeof(float));
    if (m_net->Inference() != 0) return false;
    const brevalto::LayerOutput out = m_net->Extract("prob");
    const size_t n = size_t(out.num) * out.width * out.height * out.channel;
    if (!out.data || n < 4) return false;
    prob.assign(4, 0.f);
    for (size_t i = 0; i < 4; ++i) {
        if (out.type == 4)
            prob[i] = static_cast<const float*>(out.data)[i];
        else if (out.type == 2)
            prob[i] = std::ldexp(float(static_cast<const short*>(out.data)[i]), -out.fl);
        else
            prob[i] = std::ldexp(float(static_cast<const signed char*>(out.data)[i]), -out.fl);
    }
    return true;
}

bool TembaroActionDetector::check_canonicity(const std::vector<JointFrame>& clip, int cls, float p) {
    if (p < 0.8f) return false;
    int incomplete = 0;
    for (const JointFrame& f : clip) {
        for (size_t k = 0; k < f.size(); ++k) {
            // Arm circling is judged without the legs.
            if (cls == 1 && k >= 13 && k <= 16) continue;
            if (!f[k].detected) {
                ++incomplete;
                break;
            }
        }
    }
    return 0.1f * float(clip.size()) >= float(incomplete);
}

int TembaroActionDetector::detect_action(const std::vector<JointFrame>& history, std::string& label) const {
    if (int(history.size()) < kWindows[2]) {
        label = " ";
        return 0;
    }
    const JonitSet& cpm = setNamed("cpm");
    const JonitSet& coco = setNamed("coco");
    int k = 0;
    for (int w : kWindows) {
        const std::vector<JointFrame> window(history.end() - w, history.end());
        std::vector<JointFrame> sampled, converted;
        sample_to_length(window, sampled, kSampleLength);
        for (const JointFrame& f : sampled) {
            JointFrame c;
            convert_joints(cpm, coco, f, c);
            converted.push_back(std::move(c));
        }
        if (m_pre.action_preprocessing(converted) != 0) continue;
        std::vector<float> prob;
        if (!classify(m_pre.data(), prob)) continue;
        float p = 0.f, best = 0.f;
        for (int i = 0; i < 4; ++i) {
            if (prob[size_t(i)] > 0.f && prob[size_t(i)] > best) {
                best = prob[size_t(i)];
                k = i;
            }
        }
        p = best;
        if (k == 0) continue;
        if (check_canonicity(converted, k, p)) {
            label = kLabels[k];
            break;
        }
    }
    return 0;
}

int BaseStreamAnalyzer::create_analyzer(int type) {
    if (type == AD_MODEL_STATIC && !m_static) {
        m_static.reset(new (std::nothrow) PoseDetector());
        if (!m_static) return -18;
    } else if (type == AD_MODEL_SEQUENCE && !m_sequence) {
        m_sequence.reset(new (std::nothrow) TembaroActionDetector());
        if (!m_sequence) return -18;
    }
    return 0;
}

int BaseStreamAnalyzer::init_model(int type, const std::string& path) {
    BaseActionDetector* d = type == AD_MODEL_STATIC ? m_static.get() : type == AD_MODEL_SEQUENCE ? m_sequence.get() : nullptr;
    bool& loaded = type == AD_MODEL_STATIC ? m_static_loaded : m_sequence_loaded;
    if (!d) return 0;
    if (loaded) return 0;
    const int r = d->init_model(path);
    if (r == 0) loaded = true;
    return r;
}

int BaseStreamAnalyzer::init_model_from_buf(int type, const unsigned char* buffer, size_t length) {
    BaseActionDetector* d = type == AD_MODEL_STATIC ? m_static.get() : type == AD_MODEL_SEQUENCE ? m_sequence.get() : nullptr;
    bool& loaded = type == AD_MODEL_STATIC ? m_static_loaded : m_sequence_loaded;
    if (!d) return 0;
    if (loaded) return 0;
    const int r = d->init_model_from_buf(buffer, length);
    if (r == 0) loaded = true;
    return r;
}

int BaseStreamAnalyzer::update(const JointFrame& frame) {
    if (frame.empty()) return 1;
    return m_history.push_and_pop(frame);
}

int BaseStreamAnalyzer::analyze_sequence(int type) {
    const bool isStatic = type == AD_MODEL_STATIC;
    BaseActionDetector* d = isStatic ? m_static.get() : m_sequence.get();
    // A detector without its model has nothing to say.
    if (!d || !(isStatic ? m_static_loaded : m_sequence_loaded)) return 0;
    std::vector<JointFrame> history;
    m_history.get_elems(0, m_history.length() - 1, history);
    std::string label;
    const int r = d->detect_action(history, label);
    if (r != 0) return r;
    uint64_t& mask = isStatic ? m_static_result : m_sequence_result;
    mask = bitOf(label, type);
    return 0;
}

void BaseStreamAnalyzer::set_detector(int type, std::unique_ptr<BaseActionDetector> d, bool loaded) {
    if (type == AD_MODEL_STATIC) {
        m_static = std::move(d);
        m_static_loaded = loaded;
    } else {
        m_sequence = std::move(d);
        m_sequence_loaded = loaded;
    }
}

}  // namespace action_detection
}  // namespace vorpa
