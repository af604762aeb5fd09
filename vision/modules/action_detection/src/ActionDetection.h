#pragma once
// The action-detection module: the history of one person's key points, the
// joint sets, the sequence detector's input tensor and the stream analyzer
// behind an AD_ handle.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vision/modules/action_detection/src/PoseDetector.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace action_detection {

enum ModelTypes { AD_MODEL_STATIC = 1, AD_MODEL_SEQUENCE = 2 };

struct LimbItem {
    std::string name;
    std::string first;
    std::string second;
};

struct JonitSet {
    std::string name;
    std::vector<std::string> joints;
    std::vector<LimbItem> limbs;
    std::vector<double> sigmas;
    std::map<std::string, float> weights;

    void init_set_by_name(const std::string& setName);
    int get_joint_index(const std::string& joint) const;
};

// The module-wide "coco" set.
const JonitSet& joint_set();

class HistoryQue {
public:
    void set_max_len(int n) { m_max = n; }
    bool is_full() const;
    int push_and_pop(const JointFrame& frame);
    void get_elems(int first, int last, std::vector<JointFrame>& out) const;
    int length() const { return int(m_frames.size()); }

private:
    std::deque<JointFrame> m_frames;
    int m_max = 30;
};

int convert_joints(const JonitSet& from, const JonitSet& to, const JointFrame& frame, JointFrame& out);
void sample_to_length(const std::vector<JointFrame>& clip, std::vector<JointFrame>& out, int length);
void compute_mid_point(const JointFrame& frame, const std::vector<int>& joints, JointPoint& out);
// [(centre x, centre y, valid), (scale, scale, valid)]
void get_normal_param(const JointFrame& coco, JointFrame& out);
void normalize_points(const JointFrame& frame, const JointPoint& centre, int centreFlag, JointFrame& out, float scale);

class ActionPreprocessing {
public:
    static constexpr int kJoints = 17, kChannels = 5, kFrames = 20;
    int action_preprocessing(const std::vector<JointFrame>& clip);
    const std::vector<float>& data() const { return m_data; }

private:
    float m_factor = 0.05f;
    std::vector<float> m_data;
};

class TembaroActionDetector : public BaseActionDetector {
public:
    TembaroActionDetector();
    ~TembaroActionDetector() override;
    int init_model(const std::string& path) override;
    int init_model_from_buf(const unsigned char* buffer, size_t length) override;
    int detect_action(const std::vector<JointFrame>& history, std::string& label) const override;
    static bool check_canonicity(const std::vector<JointFrame>& clip, int cls, float p);
    // Runs the network on one input tensor; false when it cannot give four
    // class values.
    virtual bool classify(const std::vector<float>& input, std::vector<float>& prob) const;

    static const char* const kLabels[4];

private:
    std::unique_ptr<brevalto::Thrustor> m_net;
    mutable ActionPreprocessing m_pre;
};

class BaseStreamAnalyzer {
public:
    BaseStreamAnalyzer() { m_history.set_max_len(30); }
    int create_analyzer(int type);
    int init_model(int type, const std::string& path);
    int init_model_from_buf(int type, const unsigned char* buffer, size_t length);
    int update(const JointFrame& frame);
    int analyze_sequence(int type);
    uint64_t static_result() const { return m_static_result; }
    uint64_t sequence_result() const { return m_sequence_result; }
    // For tests: a detector of one's own.
    void set_detector(int type, std::unique_ptr<BaseActionDetector> d, bool loaded);

private:
    HistoryQue m_history;
    uint64_t m_static_result = 0;
    uint64_t m_sequence_result = 0;
    std::unique_ptr<BaseActionDetector> m_static;
    std::unique_ptr<BaseActionDetector> m_sequence;
    bool m_static_loaded = false;
    bool m_sequence_loaded = false;
};

}  // namespace action_detection
}  // namespace vorpa
