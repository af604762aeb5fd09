#pragma once
// Face shape attributes of up to 10 faces, published under "face_attributes".

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_face_attr_pair_st {
    float value;
    float score;
};

struct algorithm_face_attrs_entry_st {
    static constexpr int kAttributeCount = 18;
    int32_t id;
    float plump_rate[2];   // first and second eye
    float double_rate[2];  // first and second eye
    // In the order of FaceAttributesTask's attribute names.
    algorithm_face_attr_pair_st attrs[kAttributeCount];
};

struct algorithm_result_face_attrs_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = 10;
    int32_t face_count = 0;
    algorithm_face_attrs_entry_st faces[kMaxFaces];

    algorithm_result_face_attrs_st() { clear(); }
    const char* getClassName() const override { return "algorithm_result_face_attrs_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_face_attrs_st* clone() const override { return new algorithm_result_face_attrs_st(*this); }
    void clear() override {
        face_count = 0;
        std::memset(static_cast<void*>(faces), 0, sizeof(faces));
    }
};
