#pragma once
// Owns one picker per selected face part (bit 1 nose, bit 2 mouth) and,
// each frame with a face, picks every part of the first face and publishes
// each picked part under its name ("nose_0", "mouth_0") in the bundle.
// A part not picked this frame (face turned away) is not published, so no
// later pass uses an old mask. Frame thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct algorithm_result_face_st;

namespace VRC {
class CBundle;
class RenderEngine;
}  // namespace VRC

namespace VQE {

class PartsPicker;

class PartsPickProcessor {
public:
    PartsPickProcessor();
    ~PartsPickProcessor();

    void attach(VRC::RenderEngine* engine) { m_engine = engine; }
    void enable(bool value) { m_enabled = value; }
    void setPickFaceNum(int) { m_pickFaceCount = 1; }
    void init(int bits);
    void handle(VRC::CBundle& bundle);
    static const algorithm_result_face_st* extractFaceDetection(const VRC::CBundle& bundle);

    size_t getPickerCount() const { return m_pickers.size(); }
    PartsPicker* getPicker(size_t i) const { return i < m_pickers.size() ? m_pickers[i].get() : nullptr; }

private:
    void buildPartsPicker();

    int m_pickBits = 0;
    std::map<int, std::string> m_names;
    std::vector<std::unique_ptr<PartsPicker>> m_pickers;
    VRC::RenderEngine* m_engine = nullptr;
    bool m_enabled = true;
    int m_pickFaceCount = 1;
};

}  // namespace VQE
