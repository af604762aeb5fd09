// Property commands of the "Effect" filter: JSON arguments to engine calls.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include <rapidjson/document.h>

#include "extension/ExtensionErrors.h"
#include "foundation/Text/JsonNesting.h"
#include "extension/GHExtensionDelegate.h"

namespace tavro::rtc::extension {
namespace {

using Json = rapidjson::Value;

const Json* member(const Json& object, const char* name) {
    // FindMember answers the first occurrence of a repeated name.
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A string the engine can take as a C string: no NUL inside.
bool isCString(const Json* v) {
    return v && v->IsString() && std::strlen(v->GetString()) == v->GetStringLength();
}

// An integer written without fraction or exponent that fits 32 bits.
bool isInt(const Json* v) { return v && v->IsInt() && !v->IsDouble(); }

// A number written with a fraction or exponent, within float range.
bool isFloat(const Json* v) { return v && v->IsDouble() && std::fabs(v->GetDouble()) <= FLT_MAX; }

enum class Command {
    kNone,
    kInit,
    kComposerSetMode,
    kSetOrientation,
    kComposerSetNodes,
    kComposerUpdateNode,
    kSetEffect,
    kSetColorFilterV2,
    kSetIntensity,
};

Command commandFor(const char* key) {
    static const struct {
        const char* key;
        Command command;
    } kCommands[] = {
        {"vqe_effect_ai_init", Command::kInit},
        {"vqe_effect_ai_composer_set_mode", Command::kComposerSetMode},
        {"vqe_effect_ai_set_orientation", Command::kSetOrientation},
        {"vqe_effect_ai_composer_set_nodes", Command::kComposerSetNodes},
        {"vqe_effect_ai_composer_update_node", Command::kComposerUpdateNode},
        {"vqe_effect_ai_set_effect", Command::kSetEffect},
        {"vqe_effect_ai_set_color_filter_v2", Command::kSetColorFilterV2},
        {"vqe_effect_ai_set_intensity", Command::kSetIntensity},
    };
    for (const auto& c : kCommands) {
        if (std::strcmp(key, c.key) == 0) return c.command;
    }
    return Command::kNone;
}

// The colour filter's intensity among the built-in intensity types.
constexpr int kColorFilterIntensityType = 12;

// Every command's value is an object or an array of scalars; a little room is
// left for members the commands ignore.  Deeper values are refused unparsed.
constexpr size_t kMaxValueNesting = 16;

}  // namespace

int GHExtensionDelegate::SetProperty(const char* key, const void* value, size_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!key || !value || size == 0) return kExtBadCall;

    // The text ends at its NUL, but never beyond the caller's `size` bytes.
    const char* text = static_cast<const char*>(value);
    const size_t length = strnlen(text, size);
    if (VQEBasic::jsonNestingDepth(text, length, kMaxValueNesting) > kMaxValueNesting) {
        Log(LOG_LEVEL_INFO, "%s: JSON value nested too deeply", key);
        return kExtBadCall;
    }
    // The iterative parser keeps its state on the heap, not the caller's stack.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (doc.HasParseError()) {
        Log(LOG_LEVEL_INFO, "%s: malformed JSON value", key);
        return kExtBadCall;
    }

    const Command command = commandFor(key);
    if (command == Command::kNone) return kExtOk;
    if (command == Command::kInit && m_initialised.load()) return kExtAlreadyInitialised;

    const bool wantsArray = command == Command::kComposerSetNodes;
    if (wantsArray ? !doc.IsArray() : !doc.IsObject()) return kExtBadCall;

    // Check every argument before anything is called.
    const Json *a = nullptr, *b = nullptr, *c = nullptr;
    std::vector<const char*> nodes;
    switch (command) {
    case Command::kInit:
        a = member(doc, "strModelDir");
        b = member(doc, "deviceName");
        if (!isCString(a) || !isCString(b)) return kExtBadCall;
        break;
    case Command::kComposerSetMode:
        a = member(doc, "mode");
        b = member(doc, "orderType");
        if (!isInt(a) || !isInt(b)) return kExtBadCall;
        break;
    case Command::kSetOrientation:
        a = member(doc, "orientation");
        if (!isInt(a)) return kExtBadCall;
        break;
    case Command::kComposerSetNodes:
        for (const Json& element : doc.GetArray()) {
            if (isCString(&element)) nodes.push_back(element.GetString());
        }
        break;
    case Command::kComposerUpdateNode:
        a = member(doc, "nodePath");
        b = member(doc, "nodeTag");
        c = member(doc, "value");
        if (!isCString(a) || !isCString(b) || !isFloat(c)) return kExtBadCall;
        break;
    case Command::kSetEffect:
    case Command::kSetColorFilterV2:
        a = member(doc, "strPath");
        if (!isCString(a)) return kExtBadCall;
        break;
    case Command::kSetIntensity:
        a = member(doc, "fIntensity");
        if (!isFloat(a)) return kExtBadCall;
        break;
    case Command::kNone:
        break;
    }

    if (!m_engine) return noEngineLocked(key);

    const EffectHandle handle = m_handle.load();
    int ret = 0;
    switch (command) {
    case Command::kInit:
        ret = m_engine->vqe_effect_ai_init(handle, 0, 0, a->GetString(), b->GetString());
        break;
    case Command::kComposerSetMode:
        ret = m_engine->vqe_effect_ai_composer_set_mode(handle, a->GetInt(), b->GetInt());
        break;
    case Command::kSetOrientation:
        ret = m_engine->vqe_effect_ai_set_orientation(handle, a->GetInt());
        break;
    case Command::kComposerSetNodes:
        ret = m_engine->vqe_effect_ai_composer_set_nodes(handle, nodes.empty() ? nullptr : nodes.data(),
                                                         static_cast<int>(nodes.size()));
        break;
    case Command::kComposerUpdateNode:
        ret = m_engine->vqe_effect_ai_composer_update_node(handle, a->GetString(), b->GetString(),
                                                           static_cast<float>(c->GetDouble()));
        break;
    case Command::kSetEffect:
        ret = m_engine->vqe_effect_ai_set_effect(handle, a->GetString());
        break;
    case Command::kSetColorFilterV2:
        ret = m_engine->vqe_effect_ai_set_color_filter_v2(handle, a->GetString());
        break;
    case Command::kSetIntensity:
        ret = m_engine->vqe_effect_ai_set_intensity(handle, kColorFilterIntensityType,
                                                    static_cast<float>(a->GetDouble()));
        break;
    case Command::kNone:
        break;
    }
    Log(LOG_LEVEL_INFO, "%s ret: %d", key, ret);
    if (ret != 0) return kExtEngineCallFailed;
    if (command == Command::kInit) m_initialised.store(true);
    return kExtOk;
}

}  // namespace tavro::rtc::extension
