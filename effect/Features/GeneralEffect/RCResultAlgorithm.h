#pragma once
// Render-cache records that hold a snapshot of one detection result of the
// frame, made by the grab filter's grab-algorithm commands and written back
// into later frames by the put-algorithm filter.
//
// A record owns its copy: the copy is released when the record dies and
// before a newer copy replaces it.  param1 and param2 are those of the
// command that created the record, stored once.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/RCResultBase.h"
#include "effect/base/RCResultTexture.h"

struct algorithm_result_face_st;
struct algorithm_result_pet_face_st;
struct algorithm_result_hand_st;
struct algorithm_result_skeleton_st;
struct algorithm_result_matting_st;
struct algorithm_result_head_seg_st;

namespace VQE {

// Shared body of the snapshot records: an owned copy of T or nothing.
template <class T>
class RCResultSnapshot {
public:
    RCResultSnapshot(int32_t param1, int32_t param2) : m_param1(param1), m_param2(param2) {}
    T* getData() const { return m_data.get(); }
    // Replaces the copy; null releases it.
    void setData(const T* source);
    void clearData() { m_data.reset(); }
    int32_t getParam1() const { return m_param1; }
    int32_t getParam2() const { return m_param2; }

protected:
    std::unique_ptr<T> m_data;
    int32_t m_param1;
    int32_t m_param2;
};

// The face copy drops the borrowed image pointer of the frame's result.
template <>
void RCResultSnapshot<algorithm_result_face_st>::setData(const algorithm_result_face_st* source);

class RCResultFacePoints : public RCResultBase, public RCResultSnapshot<algorithm_result_face_st> {
public:
    RCResultFacePoints(const std::string& name, int32_t param1, int32_t param2);
    ~RCResultFacePoints() override;
};

class RCResultPetFacePoints : public RCResultBase, public RCResultSnapshot<algorithm_result_pet_face_st> {
public:
    RCResultPetFacePoints(const std::string& name, int32_t param1, int32_t param2);
    ~RCResultPetFacePoints() override;
};

class RCResultHandPoints : public RCResultBase, public RCResultSnapshot<algorithm_result_hand_st> {
public:
    RCResultHandPoints(const std::string& name, int32_t param1, int32_t param2);
    ~RCResultHandPoints() override;
    // Releases the hand masks and the copy.
    void freeMem() { clearData(); }
};

class RCResultBodyPoints : public RCResultBase, public RCResultSnapshot<algorithm_result_skeleton_st> {
public:
    RCResultBodyPoints(const std::string& name, int32_t param1, int32_t param2);
    ~RCResultBodyPoints() override;
};

// The matting snapshot; its texture holds the frame with the mask as alpha
// (param1 1) or nothing.
class RCResultMattingBody : public RCResultTexture, public RCResultSnapshot<algorithm_result_matting_st> {
public:
    RCResultMattingBody(const std::string& name, int32_t param1, int32_t param2);
    ~RCResultMattingBody() override;
};

class RCResultMattingHead : public RCResultBase, public RCResultSnapshot<algorithm_result_head_seg_st> {
public:
    RCResultMattingHead(const std::string& name, int32_t param1, int32_t param2);
    ~RCResultMattingHead() override;
};

// Mesh made from a mask, read by the general-effect filter as a vertex
// attribute override.
class RCResultPixloopVertex : public RCResultBase {
public:
    explicit RCResultPixloopVertex(const std::string& name) : RCResultBase(name) {}

    std::vector<float> m_positions;  // 3 a vertex
    std::vector<float> m_flow;       // 2 a vertex
    std::vector<uint16_t> m_indices;
    int32_t m_flowComponents = 2;
    int32_t m_positionComponents = 3;
    int32_t m_drawMode = 4;  // triangles
};

}  // namespace VQE
