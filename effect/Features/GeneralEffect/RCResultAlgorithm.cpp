#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"

namespace VQE {

template <class T>
void RCResultSnapshot<T>::setData(const T* source) {
    m_data.reset();  // the old copy goes before the new one is made
    if (source) m_data.reset(new T(*source));
}

template <>
void RCResultSnapshot<algorithm_result_face_st>::setData(const algorithm_result_face_st* source) {
    m_data.reset();
    if (!source) return;
    m_data.reset(new algorithm_result_face_st(*source));
    // The frame's result borrows the graph's image; the snapshot outlives it.
    m_data->image_data = nullptr;
}

template class RCResultSnapshot<algorithm_result_pet_face_st>;
template class RCResultSnapshot<algorithm_result_hand_st>;
template class RCResultSnapshot<algorithm_result_skeleton_st>;
template class RCResultSnapshot<algorithm_result_matting_st>;
template class RCResultSnapshot<algorithm_result_head_seg_st>;

RCResultFacePoints::RCResultFacePoints(const std::string& name, int32_t p1, int32_t p2)
    : RCResultBase(name), RCResultSnapshot(p1, p2) {}
RCResultFacePoints::~RCResultFacePoints() = default;

RCResultPetFacePoints::RCResultPetFacePoints(const std::string& name, int32_t p1, int32_t p2)
    : RCResultBase(name), RCResultSnapshot(p1, p2) {}
RCResultPetFacePoints::~RCResultPetFacePoints() = default;

RCResultHandPoints::RCResultHandPoints(const std::string& name, int32_t p1, int32_t p2)
    : RCResultBase(name), RCResultSnapshot(p1, p2) {}
RCResultHandPoints::~RCResultHandPoints() = default;

RCResultBodyPoints::RCResultBodyPoints(const std::string& name, int32_t p1, int32_t p2)
    : RCResultBase(name), RCResultSnapshot(p1, p2) {}
RCResultBodyPoints::~RCResultBodyPoints() = default;

RCResultMattingBody::RCResultMattingBody(const std::string& name, int32_t p1, int32_t p2)
    : RCResultTexture(name, vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, 1.f, 1.f), RCResultSnapshot(p1, p2) {}
RCResultMattingBody::~RCResultMattingBody() = default;

RCResultMattingHead::RCResultMattingHead(const std::string& name, int32_t p1, int32_t p2)
    : RCResultBase(name), RCResultSnapshot(p1, p2) {}
RCResultMattingHead::~RCResultMattingHead() = default;

}  // namespace VQE
