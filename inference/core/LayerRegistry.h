#pragma once
// The table from description type words to layer classes.
//
// Design rules:
//  - Each layer family registers its words from an explicit function that
//    runs once (called from RegisterBuiltinLayers); nothing depends on a
//    static object in an otherwise unreferenced file.
//  - An entry is a setup function: it constructs the layer into s.layer,
//    parses the line, calls the class's SetParam and reports the layer's
//    input and output blob names.  A non-zero result fails the build (the
//    layer prints its own message).  The builder then calls Reshape with the
//    store.  SetupLayer<L> does this for any class that follows the naming
//    conventions of Layer.h (SetupLayer<L, true> and SetupLayerParsedBy for
//    lines whose parse decides the build); special lines (a layer replaced
//    after parsing) register a function of their own.
//  - Input lines have their own two entries, one per form: a named input
//    ("DataV2") and the older single-input form; "Data" and "DataV2" are not
//    words of layer lines.
//  - The table is guarded by a mutex; registering is meant for start-up and
//    tests (which restore the entry they replaced).
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "inference/core/Layer.h"
#include "inference/core/MemStore.h"

namespace brevalto {

struct LayerSetup {
    LayerSetup(const std::string& l, const signed char* w, std::shared_ptr<MemStore>& s)
        : line(l), weights(w), store(s) {}

    const std::string& line;          // the whole description line, with its LF
    const signed char* weights;       // the layer's first weight byte
    int consumed = 0;                 // bytes the layer took from the weight buffer
    std::shared_ptr<MemStore>& store;
    std::shared_ptr<Layer> layer;     // the list entry; kept when setup fails
    std::vector<std::string> bottoms;  // names of the blobs the layer reads
    std::vector<std::string> tops;     // names of the blobs it writes
};

using LayerSetupFn = int (*)(LayerSetup&);

enum class InputForm { kNamed, kLegacy };

// Each returns the entry it replaced (null when there was none).
LayerSetupFn RegisterLayerType(const std::string& word, LayerSetupFn fn);
LayerSetupFn RegisterInputType(InputForm form, LayerSetupFn fn);
// Null for words never registered.
LayerSetupFn FindLayerType(const std::string& word);
LayerSetupFn FindInputType(InputForm form);

// Registers every layer family of the engine; runs once, later calls return at once.
void RegisterBuiltinLayers();

namespace detail {

template <class L, class = void>
struct HasWeightSetParam : std::false_type {};
template <class L>
struct HasWeightSetParam<L, std::void_t<decltype(std::declval<L&>().SetParam(
                                std::declval<const signed char*>(), std::declval<int&>(),
                                std::declval<std::shared_ptr<MemStore>&>()))>> : std::true_type {};

template <class L, class = void>
struct HasStoreSetParam : std::false_type {};
template <class L>
struct HasStoreSetParam<L, std::void_t<decltype(std::declval<L&>().SetParam(
                               std::declval<std::shared_ptr<MemStore>&>()))>> : std::true_type {};

template <class L, class = void>
struct HasMutableWeightSetParam : std::false_type {};
template <class L>
struct HasMutableWeightSetParam<L, std::void_t<decltype(std::declval<L&>().SetParam(
                                       std::declval<signed char*>(), std::declval<int&>(),
                                       std::declval<std::shared_ptr<MemStore>&>()))>> : std::true_type {};

template <class L, class = void>
struct HasBottomNames : std::false_type {};
template <class L>
struct HasBottomNames<L, std::void_t<decltype(std::declval<L&>().bottom_blob_names_)>> : std::true_type {};

template <class L, class = void>
struct HasBottomName : std::false_type {};
template <class L>
struct HasBottomName<L, std::void_t<decltype(std::declval<L&>().bottom_blob_name_)>> : std::true_type {};

template <class L, class = void>
struct HasTopBlobs : std::false_type {};
template <class L>
struct HasTopBlobs<L, std::void_t<decltype(std::declval<L&>().top_blobs_)>> : std::true_type {};

template <class L, class = void>
struct HasTopName : std::false_type {};
template <class L>
struct HasTopName<L, std::void_t<decltype(std::declval<L&>().top_blob_name_)>> : std::true_type {};

}  // namespace detail

// Reports a layer's blob names from its public members: bottom_blob_names_
// or bottom_blob_name_, top_blobs_ or top_blob_name_ (empty names left out).
template <class L>
void CollectBlobNames(const L& layer, LayerSetup& s) {
    auto add = [](std::vector<std::string>& to, const std::string& name) {
        if (!name.empty()) to.push_back(name);
    };
    if constexpr (detail::HasBottomNames<L>::value) {
        for (const auto& n : layer.bottom_blob_names_) add(s.bottoms, n);
    } else if constexpr (detail::HasBottomName<L>::value) {
        add(s.bottoms, layer.bottom_blob_name_);
    }
    if constexpr (detail::HasTopBlobs<L>::value) {
        for (const auto& n : layer.top_blobs_) add(s.tops, n);
    } else if constexpr (detail::HasTopName<L>::value) {
        add(s.tops, layer.top_blob_name_);
    }
}

namespace detail {

// SetParam in whichever form the class declares (none for input layers),
// then the blob names.
template <class L>
int FinishSetup(L& layer, LayerSetup& s) {
    static_assert(HasWeightSetParam<L>::value || !HasMutableWeightSetParam<L>::value,
                  "SetParam reads the weights through a const signed char*");
    int rc = 0;
    if constexpr (HasWeightSetParam<L>::value) {
        rc = layer.SetParam(s.weights, s.consumed, s.store);
    } else if constexpr (HasStoreSetParam<L>::value) {
        rc = layer.SetParam(s.store);
    }
    if (rc != 0) return rc;
    CollectBlobNames(layer, s);
    return 0;
}

}  // namespace detail

// The setup of an ordinary layer class: construct, ParseConfig, SetParam in
// whichever form the class declares, then the blob names.  The parse result
// is ignored unless kParseDecides is set, when a non-zero one fails the build.
template <class L, bool kParseDecides = false>
int SetupLayer(LayerSetup& s) {
    static_assert(std::is_base_of_v<Layer, L>, "a layer class derives from Layer");
    auto layer = std::make_shared<L>();
    s.layer = layer;
    const int parsed = layer->ParseConfig(s.line);
    if (kParseDecides && parsed != 0) return parsed;
    return detail::FinishSetup(*layer, s);
}

// The setup of a class whose line is read by a parse operation of its own
// taking the line and the store (a non-zero result fails the build).
template <class L, int (L::*Parse)(const std::string&, std::shared_ptr<MemStore>&)>
int SetupLayerParsedBy(LayerSetup& s) {
    static_assert(std::is_base_of_v<Layer, L>, "a layer class derives from Layer");
    auto layer = std::make_shared<L>();
    s.layer = layer;
    if (const int parsed = ((*layer).*Parse)(s.line, s.store)) return parsed;
    return detail::FinishSetup(*layer, s);
}

}  // namespace brevalto
