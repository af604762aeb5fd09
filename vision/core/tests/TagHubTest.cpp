#include <gtest/gtest.h>

#include "vision/core/TagHub.h"

namespace vorpa {
namespace {

using video_utils::tag_hub;
using Pieces = std::vector<std::string>;

TEST(TagHub, SplitTable) {
    struct Case {
        std::string text, delimiter;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a,,b,", ",", {"a", "b"}},
        {"a::b", "::", {"a", "b"}},
        {"a:b::c", "::", {"a:b", "c"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"whole", "", {"whole"}},
        {"", "", {}},
        {"no delimiter", ",", {"no delimiter"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tag_hub::split(c.text, c.delimiter), c.pieces) << c.text;
}

TEST(TagHub, ParseLinesOfFields) {
    const auto rows = tag_hub::parse("0 0.5\n3 0.75\n", "\n", " ");
    EXPECT_EQ(rows, (std::vector<Pieces>{{"0", "0.5"}, {"3", "0.75"}}));
    EXPECT_EQ(tag_hub::parse("\n\n1  2\n", "\n", " "), (std::vector<Pieces>{{"1", "2"}}));
}

}  // namespace
}  // namespace vorpa
