#pragma once
// Scripted double of the memoji-match module.

#include <vector>

#include "vision/api/MemojiMatchApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedMemojiMatchModule : public ScriptedModule {
public:
    ScriptedMemojiMatchModule();
    ~ScriptedMemojiMatchModule();

    // Written into the result of each successful run.
    MemojiMatchResult result{};
    // Sets text k of `result`.
    void setText(int k, const char* text);
    // The arguments of every run.
    std::vector<MemojiMatchArgs> runs;
    MemojiMatchFeatures lastFeatures{};

    static ScriptedMemojiMatchModule* current();

private:
    MemojiMatchApi m_table{};
    friend struct MemojiMatchCalls;
};

}  // namespace testing
}  // namespace vision
