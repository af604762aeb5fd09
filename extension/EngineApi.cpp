#include "extension/EngineApi.h"

#include <atomic>

namespace tavro::rtc::extension {
namespace {
std::atomic<EngineApi*> g_engine{nullptr};
}  // namespace

EngineApi* installedEngineApi() { return g_engine.load(std::memory_order_acquire); }

void installEngineApi(EngineApi* api) { g_engine.store(api, std::memory_order_release); }

}  // namespace tavro::rtc::extension
