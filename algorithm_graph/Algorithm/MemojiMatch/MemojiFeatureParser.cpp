#include <atomic>
#include <cstdlib>

#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"

namespace Zask {

namespace {
std::atomic<ParseMemojiFeatureJsonFunction> g_parser{nullptr};
}  // namespace

void setParseMemojiFeatureJsonFunction(ParseMemojiFeatureJsonFunction function) { g_parser.store(function); }

ParseMemojiFeatureJsonFunction getParseMemojiFeatureJsonFunction() { return g_parser.load(); }

void freeMemojiFeatureTables(MemojiFeatureTable* tables[kMemojiFeatureCategories]) {
    for (int k = 0; k < kMemojiFeatureCategories; ++k) {
        MemojiFeatureTable* table = tables[k];
        if (!table) continue;
        for (int i = 0; i < table->count; ++i) {
            std::free(table->entries[i].name);
            std::free(table->entries[i].values);
        }
        std::free(table->entries);
        std::free(table->name);
        std::free(table);
        tables[k] = nullptr;
    }
}

}  // namespace Zask
