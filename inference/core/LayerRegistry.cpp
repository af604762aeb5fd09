#include "inference/core/LayerRegistry.h"

#include <map>
#include <mutex>

#include "inference/cpu/CpuLayers.h"

namespace brevalto {

namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, LayerSetupFn> layers;
    LayerSetupFn inputs[2] = {nullptr, nullptr};
};

Table& table() {
    static Table* t = new Table;  // never destroyed: builds may run during exit
    return *t;
}

}  // namespace

LayerSetupFn RegisterLayerType(const std::string& word, LayerSetupFn fn) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    LayerSetupFn& slot = t.layers[word];
    LayerSetupFn old = slot;
    slot = fn;
    if (!fn) t.layers.erase(word);
    return old;
}

LayerSetupFn RegisterInputType(InputForm form, LayerSetupFn fn) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    LayerSetupFn& slot = t.inputs[form == InputForm::kNamed ? 0 : 1];
    LayerSetupFn old = slot;
    slot = fn;
    return old;
}

LayerSetupFn FindLayerType(const std::string& word) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.layers.find(word);
    return it == t.layers.end() ? nullptr : it->second;
}

LayerSetupFn FindInputType(InputForm form) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.inputs[form == InputForm::kNamed ? 0 : 1];
}

void RegisterBuiltinLayers() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCpuLayers();
    });
}

}  // namespace brevalto
