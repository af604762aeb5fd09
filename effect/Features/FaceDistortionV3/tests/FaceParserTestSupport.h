#pragma once
// What the face filters' parser tests share: a parsed JSON tree and the
// refusals every parser gives for missing inputs.

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>

#include "effect/base/ProtocolParams.h"

namespace face_parser_test {

inline std::shared_ptr<cJSON> json(const char* text) {
    return std::shared_ptr<cJSON>(cJSON_Parse(text), cJSON_Delete);
}

// No tree, no record and a record of another kind are refused.
template <class Record, class Parser>
void expectRefusesMissingInputs(Parser& parser) {
    Record config;
    VQE::vqe_base_filter_st other;
    auto tree = json("{}");
    EXPECT_FALSE(parser.parseContent(nullptr, &config));
    EXPECT_FALSE(parser.parseContent(tree.get(), nullptr));
    EXPECT_FALSE(parser.parseContent(tree.get(), &other));
}

}  // namespace face_parser_test
