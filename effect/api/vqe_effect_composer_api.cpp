// The composer functions of the C interface.  Most forward to the effect
// manager; append, remove and replace edit the node list here, holding the
// instance's composer edit lock from the read to the write-back.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/ApiInstanceData.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/config/ComposerNode.h"

using namespace VQE;
using namespace VQE::api;

namespace {

// What callEffect answers for a slot without an engine, told apart from
// every code the work itself can answer.
constexpr int kNoEngine = INT_MIN;

const char* text(const char* s) { return s ? s : "nullptr"; }

// The package folder and what follows it, for log lines: "/x/pkg;t" gives
// "pkg;t", "/x/pkg/;t" gives "pkg/;t", "/x/pkg/" gives "".
std::string displayName(const std::string& entry) {
    const size_t semi = entry.find(';');
    const std::string pathPart = entry.substr(0, semi);
    const size_t last = pathPart.rfind('/');
    if (last == std::string::npos) return entry;
    if (last != 0 && semi != std::string::npos && semi == last + 1) {
        const size_t before = pathPart.rfind('/', last - 1);
        if (before != std::string::npos) return entry.substr(before + 1);
    }
    return entry.substr(last + 1);
}

std::string displayList(const std::vector<std::string>& entries, bool names = true) {
    std::string out = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i) out += ", ";
        out += names ? displayName(entries[i]) : entries[i];
    }
    return out + "]";
}

std::string normalised(const char* entry) {
    std::string s = entry;
    composerStringFormat(s);
    return s;
}

int separatorCount(const std::string& entry) { return static_cast<int>(std::count(entry.begin(), entry.end(), ';')); }

// "path;tag;value" is known by "path;tag"; anything else by itself.
std::string nodeKey(const std::string& entry) {
    if (separatorCount(entry) == 2) return entry.substr(0, entry.rfind(';'));
    return entry;
}

// Whether a listed entry is named by a removal text: equal, or below it as a
// folder ("/"), or one of its tagged nodes (";").  One trailing "/" of the
// text is ignored.  Matching by plain substring would also drop unrelated
// nodes (removing /p/a would drop /p/ab and /x/p/a).
bool namedBy(const std::string& entry, std::string text) {
    if (!text.empty() && text.back() == '/') text.pop_back();
    if (entry == text) return true;
    if (entry.size() <= text.size() || entry.compare(0, text.size(), text) != 0) return false;
    const char next = entry[text.size()];
    return next == '/' || next == ';';
}

// Whether every one of `count` strings is there.
bool allThere(const char** list, int count) {
    if (count <= 0) return true;
    if (!list) return false;
    for (int i = 0; i < count; ++i)
        if (!list[i]) return false;
    return true;
}

std::vector<std::string> toList(const char** list, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(list[i]);
    return out;
}

// Whether a list with tags lacks one of its entries or tags.
bool entryOrTagMissing(const char** paths, int count, const char** tags) {
    return !allThere(paths, count) || !allThere(tags, count) || (count > 0 && !tags);
}

// The null-argument check of a list call without tags: logs it and answers true.
bool missingEntry(const char* function, vqe_effect_handle_t handle, const char** paths, int count) {
    if (!handle || allThere(paths, count)) return false;
    VQE_LOG(6, "%s: a node entry is null", function);
    return true;
}

// The same for a list call with tags.
bool missingEntryOrTag(const char* function, vqe_effect_handle_t handle, const char** paths, int count,
                       const char** tags) {
    if (!handle || !entryOrTagMissing(paths, count, tags)) return false;
    VQE_LOG(6, "%s: a node entry or tag is null", function);
    return true;
}

// The tags a call with tags hands on when none were given.
const char** tagsOrNone(const char** tags) {
    static const char* none[1] = {""};
    return tags ? tags : none;
}

// Removes the entry at j, and its tag when tags are kept.
void eraseEntry(std::vector<std::string>& list, std::vector<std::string>& listTags, bool withTags, size_t j) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
    if (withTags) listTags.erase(listTags.begin() + static_cast<std::ptrdiff_t>(j));
}

// Runs work without throwing; logs and answers -5 for a null handle.
template <class Work>
int withHandle(const char* function, vqe_effect_handle_t handle, Work&& work) {
    return noThrow(function, [&]() {
        if (!handle) {
            VQE_LOG(6, "%s: handle == nullptr", function);
            return static_cast<int>(kApiNullHandle);
        }
        return work();
    });
}

// A list call counted as usage: -5 for a null handle, success for no
// entries when `emptyIsDone`, else the work.
template <class Work>
int listCall(const char* function, vqe_effect_handle_t handle, int count, bool emptyIsDone, Work&& work) {
    UsageEvent usage(function);
    usage.param("nodeNum", count);
    return usage.result(withHandle(function, handle, [&]() {
        if (count <= 0 && emptyIsDone) {
            VQE_LOG(8, "%s: nodeNum <= 0, return success", function);
            return static_cast<int>(kApiOk);
        }
        return work();
    }));
}

// Runs work with the engine; logs and answers -1 (or `unknown`) for a
// handle without one.
template <class Work>
int withEngine(const char* function, vqe_effect_handle_t handle, Work&& work, int unknown = kApiFail) {
    const int result = callEffect(handle, work, kNoEngine);
    if (result == kNoEngine) {
        VQE_LOG(6, "%s: effectManager == nullptr", function);
        return unknown;
    }
    return result;
}

// The current tags of a list: each entry's tag text, by the path before its first ";".
std::vector<std::string> currentTags(EffectManager& e, const std::vector<std::string>& list) {
    std::map<std::string, std::string> map;
    e.getComposerEffectNodeMap(map);
    std::vector<std::string> tags;
    for (const std::string& entry : list) {
        auto it = map.find(entry.substr(0, entry.find(';')));
        tags.push_back(it == map.end() ? std::string() : it->second);
    }
    return tags;
}

// A removal entry's parameter goes back to 0 ("path;tag") or to the value
// given ("path;tag;value", which then counts as "path;tag").  Answers the
// text that names the listed entries to drop.
std::string resetParameter(EffectManager& e, std::string entry) {
    const int separators = separatorCount(entry);
    if (separators == 1) {
        const ComposerNodeParts parts = getComposerPathTagValue(entry);
        e.updateComposerEffectNode(parts.path, parts.tag, 0.f);
    } else if (separators == 2) {
        const ComposerNodeParts parts = getComposerPathTagValue(entry);
        float value = 0.f;
        std::istringstream(entry.substr(entry.rfind(';') + 1)) >> value;
        e.updateComposerEffectNode(parts.path, parts.tag, value);
        entry = nodeKey(entry);
    }
    return entry;
}

int appendNodes(const char* function, vqe_effect_handle_t handle, const char** paths, int count, const char** tags) {
    const bool withTags = tags != nullptr;
    return listCall(function, handle, count, true, [&]() {
        return withEngine(function, handle, [&](EffectManager& e) {
            std::lock_guard<std::mutex> edit(instanceData(slotOf(handle)).composerEdit);
            std::vector<std::string> list;
            e.getComposerEffectNodes(list);
            std::vector<std::string> listTags = withTags ? currentTags(e, list) : std::vector<std::string>();
            std::set<std::string> known(list.begin(), list.end());
            for (int i = 0; i < count; ++i) {
                const std::string entry = normalised(paths[i]);
                const std::string key = nodeKey(entry);
                if (known.count(key)) {
                    // The listed entry with this key goes; the new one goes to the end.
                    for (size_t j = 0; j < list.size(); ++j) {
                        if (list[j] == key || list[j].compare(0, key.size() + 1, key + ";") == 0) {
                            eraseEntry(list, listTags, withTags, j);
                            break;
                        }
                    }
                } else {
                    known.insert(key);
                }
                list.push_back(entry);
                if (withTags) listTags.emplace_back(tags[i]);
            }
            if (withTags) {
                VQE_LOG(8, "%s: handle = %p, strPaths = %s, tags = %s, nodeNum = %d", function, handle,
                        displayList(toList(paths, count)).c_str(), displayList(toList(tags, count), false).c_str(),
                        count);
                return e.setComposerEffectNodes_with_tags(list, listTags);
            }
            VQE_LOG(8, "%s: handle = %p, strPaths = %s, nodeNum = %d", function, handle,
                    displayList(toList(paths, count)).c_str(), count);
            return e.setComposerEffectNodes(list);
        });
    });
}

int setNodes(const char* function, vqe_effect_handle_t handle, const char** paths, int count, const char** tags,
             bool reload) {
    const bool withTags = tags != nullptr;
    return listCall(function, handle, count, reload, [&]() {
        const int n = std::max(count, 0);
        return withEngine(function, handle, [&](EffectManager& e) {
            std::vector<std::string> list;
            std::vector<std::string> listTags;
            std::set<std::string> kept;
            for (int i = 0; i < n; ++i) {
                const std::string entry = normalised(paths[i]);
                // A set keeps the first of equal entries, with its tag.
                if (!reload && !kept.insert(entry).second) continue;
                list.push_back(entry);
                if (withTags) listTags.emplace_back(tags[i]);
            }
            if (withTags && !reload)
                VQE_LOG(8, "%s: handle = %p, strPaths = %s, tags = %s, nodeNum = %d", function, handle,
                        displayList(toList(paths, n)).c_str(), displayList(toList(tags, n), false).c_str(), count);
            else
                VQE_LOG(8, "%s: handle = %p, strPaths = %s, nodeNum = %d", function, handle,
                        displayList(toList(paths, n)).c_str(), count);
            if (reload)
                return withTags ? e.reloadComposerEffectNodes_with_tags(list, listTags)
                                : e.reloadComposerEffectNodes(list);
            return withTags ? e.setComposerEffectNodes_with_tags(list, listTags) : e.setComposerEffectNodes(list);
        });
    });
}

int replaceNodes(const char* function, vqe_effect_handle_t handle, const char** oldPaths, int oldCount,
                 const char** newPaths, int newCount, const char** newTags) {
    const bool withTags = newTags != nullptr;
    return withHandle(function, handle, [&]() {
        return withEngine(function, handle, [&](EffectManager& e) {
            const int nOld = std::max(oldCount, 0);
            const int nNew = std::max(newCount, 0);
            if (nOld == 0 && nNew == 0) {
                VQE_LOG(8, "%s: oldPath and newPath are empty", function);
                return static_cast<int>(kApiOk);
            }
            std::lock_guard<std::mutex> edit(instanceData(slotOf(handle)).composerEdit);
            std::vector<std::string> list;
            e.getComposerEffectNodes(list);
            std::vector<std::string> listTags = withTags ? currentTags(e, list) : std::vector<std::string>();
            auto dropWhere = [&](auto match) {
                for (size_t j = list.size(); j-- > 0;) {
                    if (match(list[j])) eraseEntry(list, listTags, withTags, j);
                }
            };
            for (int i = 0; i < nOld; ++i) {
                const std::string name = resetParameter(e, normalised(oldPaths[i]));
                dropWhere([&](const std::string& entry) { return namedBy(entry, name); });
            }
            for (int i = 0; i < nNew; ++i) {
                const std::string key = nodeKey(normalised(newPaths[i]));
                dropWhere([&](const std::string& entry) { return entry == key; });
                list.emplace_back(newPaths[i]);
                if (withTags) listTags.emplace_back(newTags[i]);
            }
            VQE_LOG(8, "%s: handle = %p, oldPath = %s (count = %d), newPath = %s (count = %d)", function, handle,
                    displayList(toList(oldPaths, nOld)).c_str(), oldCount, displayList(toList(newPaths, nNew)).c_str(),
                    newCount);
            return withTags ? e.setComposerEffectNodes_with_tags(list, listTags) : e.setComposerEffectNodes(list);
        });
    });
}

// The checks shared by the single-path functions: -5, then -1 for a null path
// or a handle without engine, logged with the given line.
template <class Work>
int withNode(const char* function, vqe_effect_handle_t handle, const char* path, Work&& work) {
    return withHandle(function, handle, [&]() {
        const int result = callEffect(
            handle,
            [&](EffectManager& e) {
                if (!path) {
                    VQE_LOG(6, "%s: effectManager = %p, nodePath = %s", function, static_cast<void*>(&e), text(path));
                    return static_cast<int>(kApiFail);
                }
                return work(e);
            },
            kNoEngine);
        if (result == kNoEngine) {
            VQE_LOG(6, "%s: effectManager = %p, nodePath = %s", function, nullptr, text(path));
            return static_cast<int>(kApiFail);
        }
        return result;
    });
}

std::string brushPath(const char* path, bool normalise) { return normalise ? normalised(path) : std::string(path); }

}  // namespace

// ------------------------------------------------------------------ lists

VQE_EXPORT int vqe_effect_composer_set_nodes(vqe_effect_handle_t handle, const char** paths, int count) {
    const char* function = "vqe_effect_composer_set_nodes";
    if (missingEntry(function, handle, paths, count)) return kApiNullArgument;
    return setNodes(function, handle, paths, count, nullptr, false);
}

VQE_EXPORT int vqe_effect_composer_set_nodes_with_tags(vqe_effect_handle_t handle, const char** paths, int count,
                                                       const char** tags) {
    const char* function = "vqe_effect_composer_set_nodes_with_tags";
    if (missingEntryOrTag(function, handle, paths, count, tags)) return kApiNullArgument;
    return setNodes(function, handle, paths, count, tagsOrNone(tags), false);
}

VQE_EXPORT int vqe_effect_composer_reload_nodes(vqe_effect_handle_t handle, const char** paths, int count) {
    const char* function = "vqe_effect_composer_reload_nodes";
    if (missingEntry(function, handle, paths, count)) return kApiNullArgument;
    return setNodes(function, handle, paths, count, nullptr, true);
}

VQE_EXPORT int vqe_effect_composer_reload_nodes_with_tags(vqe_effect_handle_t handle, const char** paths, int count,
                                                          const char** tags) {
    const char* function = "vqe_effect_composer_reload_nodes_with_tags";
    if (missingEntryOrTag(function, handle, paths, count, tags)) return kApiNullArgument;
    return setNodes(function, handle, paths, count, tagsOrNone(tags), true);
}

VQE_EXPORT int vqe_effect_composer_append_nodes(vqe_effect_handle_t handle, const char** paths, int count) {
    const char* function = "vqe_effect_composer_append_nodes";
    if (missingEntry(function, handle, paths, count)) return kApiNullArgument;
    return appendNodes(function, handle, paths, count, nullptr);
}

VQE_EXPORT int vqe_effect_composer_append_nodes_with_tags(vqe_effect_handle_t handle, const char** paths, int count,
                                                          const char** tags) {
    const char* function = "vqe_effect_composer_append_nodes_with_tags";
    if (missingEntryOrTag(function, handle, paths, count, tags)) return kApiNullArgument;
    return appendNodes(function, handle, paths, count, tagsOrNone(tags));
}

VQE_EXPORT int vqe_effect_composer_remove_nodes(vqe_effect_handle_t handle, const char** paths, int count) {
    const char* function = "vqe_effect_composer_remove_nodes";
    if (missingEntry(function, handle, paths, count)) return kApiNullArgument;
    return listCall(function, handle, count, true, [&]() {
        return withEngine(function, handle, [&](EffectManager& e) {
            std::lock_guard<std::mutex> edit(instanceData(slotOf(handle)).composerEdit);
            std::vector<std::string> list;
            e.getComposerEffectNodes(list);
            std::vector<bool> keep(list.size(), true);
            for (int i = 0; i < count; ++i) {
                const std::string name = resetParameter(e, normalised(paths[i]));
                if (name.empty()) continue;
                for (size_t j = 0; j < list.size(); ++j)
                    if (namedBy(list[j], name)) keep[j] = false;
            }
            std::vector<std::string> kept;
            for (size_t j = 0; j < list.size(); ++j)
                if (keep[j]) kept.push_back(list[j]);
            const std::vector<std::string> keptTags = currentTags(e, kept);
            VQE_LOG(8, "%s: handle = %p, strPaths = %s, nodeNum = %d", function, handle,
                    displayList(toList(paths, count)).c_str(), count);
            return e.setComposerEffectNodes_with_tags(kept, keptTags);
        });
    });
}

VQE_EXPORT int vqe_effect_composer_replace_nodes(vqe_effect_handle_t handle, const char** oldPaths, int oldCount,
                                                 const char** newPaths, int newCount) {
    const char* function = "vqe_effect_composer_replace_nodes";
    if (missingEntry(function, handle, oldPaths, oldCount) || missingEntry(function, handle, newPaths, newCount))
        return kApiNullArgument;
    return replaceNodes(function, handle, oldPaths, oldCount, newPaths, newCount, nullptr);
}

VQE_EXPORT int vqe_effect_composer_replace_nodes_with_tags(vqe_effect_handle_t handle, const char** oldPaths,
                                                           int oldCount, const char** newPaths, int newCount,
                                                           const char** newTags) {
    const char* function = "vqe_effect_composer_replace_nodes_with_tags";
    if (handle && (!allThere(oldPaths, oldCount) || entryOrTagMissing(newPaths, newCount, newTags))) {
        VQE_LOG(6, "%s: a node entry or tag is null", function);
        return kApiNullArgument;
    }
    return replaceNodes(function, handle, oldPaths, oldCount, newPaths, newCount, tagsOrNone(newTags));
}

// -------------------------------------------------------- mode and nodes

VQE_EXPORT int vqe_effect_set_composer(vqe_effect_handle_t handle, const char* path) {
    noThrowVoid("vqe_effect_set_composer", [&]() {
        VQE_LOG(8, "vqe_effect_set_composer: handle = %p, path = %s", handle, text(path));
    });
    return vqe_effect_set_sticker_with_tag(handle, 0, path, 0, false, "");
}

VQE_EXPORT int vqe_effect_composer_set_mode(vqe_effect_handle_t handle, int mode, int orderType) {
    const char* function = "vqe_effect_composer_set_mode";
    return noThrow(function, [&]() {
        if (!handle) {
            VQE_LOG(6, "%s error: handle == nullptr", function);
            return static_cast<int>(kApiNullHandle);
        }
        const int result = callEffect(
            handle,
            [&](EffectManager& e) {
                if ((mode != 0 && mode != 1) || (orderType != 0 && orderType != 1)) {
                    VQE_LOG(6, "%s error: param not valid", function);
                    return static_cast<int>(kApiFail);
                }
                VQE_LOG(8, "%s: handle = %p, mode = %d, orderType = %d", function, handle, mode, orderType);
                return e.setComposerEnable(mode != 0) | e.setComposerOrderType(orderType);
            },
            kNoEngine);
        if (result == kNoEngine) {
            VQE_LOG(6, "%s error: effectManager == nullptr", function);
            return static_cast<int>(kApiFail);
        }
        return result;
    });
}

VQE_EXPORT int vqe_effect_composer_dump_mode(vqe_effect_handle_t handle, int* mode, int* orderType) {
    const char* function = "vqe_effect_composer_dump_mode";
    return noThrow(function, [&]() {
        if (!mode || !orderType) {
            VQE_LOG(6, "%s: mode == nullptr or orderType == nullptr", function);
            return static_cast<int>(kApiNullArgument);
        }
        if (!handle) return static_cast<int>(kApiNullHandle);
        return callEffect(handle, [&](EffectManager& e) {
            bool enable = false;
            int type = 0;
            const int result = e.dumpComposerEffectMode(enable, type);
            *mode = enable ? 1 : 0;
            *orderType = type;
            return result;
        });
    });
}

VQE_EXPORT int vqe_effect_composer_update_node(vqe_effect_handle_t handle, const char* path, const char* tag,
                                               float value) {
    const char* function = "vqe_effect_composer_update_node";
    return noThrow(function, [&]() {
        if (!handle) return static_cast<int>(kApiNullHandle);
        const int result = callEffect(
            handle,
            [&](EffectManager& e) {
                if (!path || !tag) return kNoEngine;
                return e.updateComposerEffectNode(path, tag, value);
            },
            kNoEngine);
        if (result == kNoEngine) {
            VQE_LOG(6, "%s: effectManager = %p, nodePath = %s, nodeTag = %s", function, nullptr, text(path), text(tag));
            return static_cast<int>(kApiFail);
        }
        return result;
    });
}

VQE_EXPORT int vqe_effect_composer_update_multiple_nodes(vqe_effect_handle_t handle, int count, const char** paths,
                                                         const char** tags, const float* values) {
    const char* function = "vqe_effect_composer_update_multiple_nodes";
    return noThrow(function, [&]() {
        if (!handle) {
            VQE_LOG(6, "vqe_effect_composer_update_multiple_node: handle == nullptr");
            return static_cast<int>(kApiNullHandle);
        }
        const int n = std::max(count, 0);
        if (paths && tags && values && (!allThere(paths, n) || !allThere(tags, n))) {
            VQE_LOG(6, "%s: a node path or tag is null", function);
            return static_cast<int>(kApiNullArgument);
        }
        const int result = callEffect(
            handle,
            [&](EffectManager& e) {
                if (!paths || !tags || !values) return kNoEngine;
                return e.updateComposerMultipleEffectNodes(toList(paths, n), toList(tags, n),
                                                           std::vector<float>(values, values + n));
            },
            kNoEngine);
        if (result == kNoEngine) {
            VQE_LOG(6, "%s: effectManager = %p, nodePaths = %p, nodeTags = %p, values = %p", function, nullptr,
                    static_cast<const void*>(paths), static_cast<const void*>(tags), static_cast<const void*>(values));
            return static_cast<int>(kApiFail);
        }
        return result;
    });
}

VQE_EXPORT int vqe_effect_composer_get_node_value(vqe_effect_handle_t handle, const char* path, const char* tag,
                                                  float* value) {
    const char* function = "vqe_effect_composer_get_node_value";
    return noThrow(function, [&]() {
        if (!handle) return static_cast<int>(kApiNullHandle);
        if (!value) {
            VQE_LOG(6, "%s: value == nullptr", function);
            return static_cast<int>(kApiNullArgument);
        }
        const int result = callEffect(
            handle,
            [&](EffectManager& e) {
                if (!path || !tag) return kNoEngine;
                float read = 0.f;
                const int r = e.getComposerEffectNodeValue(path, tag, read);
                if (r == 0) *value = read;
                return r;
            },
            kNoEngine);
        if (result == kNoEngine) {
            VQE_LOG(6, "%s: effectManager = %p, nodePath = %s, nodeTag = %s", function, nullptr, text(path), text(tag));
            return static_cast<int>(kApiFail);
        }
        return result;
    });
}

VQE_EXPORT int vqe_effect_composer_get_node_paths(vqe_effect_handle_t handle, char** paths) {
    const char* function = "vqe_effect_composer_get_node_paths";
    return noThrow(function, [&]() {
        if (!handle) return static_cast<int>(kApiNullHandle);
        if (!paths) {
            VQE_LOG(6, "%s: paths == nullptr", function);
            return static_cast<int>(kApiNullArgument);
        }
        return withEngine(function, handle, [&](EffectManager& e) {
            std::vector<std::string> list;
            const int result = e.getComposerEffectNodes(list);
            if (result != 0) {
                VQE_LOG(6, "%s: getComposerEffectNodes return fail.", function);
                return result;
            }
            std::string joined;
            for (size_t i = 0; i < list.size(); ++i) joined += (i ? "," : "") + list[i];
            if (!list.empty()) {
                char* buffer = static_cast<char*>(std::malloc(joined.size() + 1));
                if (!buffer) return static_cast<int>(kApiFail);
                std::memcpy(buffer, joined.c_str(), joined.size() + 1);
                *paths = buffer;
            }
            VQE_LOG(8, "%s: handle:%p, nodePath=[%s]", function, handle, joined.c_str());
            return static_cast<int>(kApiOk);
        });
    });
}

VQE_EXPORT int vqe_effect_composer_dump_nodes(vqe_effect_handle_t handle, vqe_composer_dump_result_st* result) {
    const char* function = "vqe_effect_composer_dump_nodes";
    return noThrow(function, [&]() {
        if (!handle) return static_cast<int>(kApiNullHandle);
        if (!result) {
            VQE_LOG(6, "%s: result == nullptr", function);
            return static_cast<int>(kApiNullArgument);
        }
        return callEffect(handle, [&](EffectManager& e) {
            std::vector<std::pair<std::string, std::string>> pairs;
            const int code = e.dumpComposerEffectNodes(pairs);
            if (code != 0) {
                VQE_LOG(6, "%s: dumpComposerEffectNodes return fail: %d", function, code);
                return code;
            }
            result->nodes = nullptr;
            result->texts = nullptr;
            result->count = 0;
            if (pairs.empty()) {
                VQE_LOG(8, "%s: node count 0, return null", function);
                return static_cast<int>(kApiOk);
            }
            auto copy = [](const std::string& s) {
                char* out = static_cast<char*>(std::malloc(s.size() + 1));
                if (out) std::memcpy(out, s.c_str(), s.size() + 1);
                return out;
            };
            result->nodes = static_cast<char**>(std::calloc(pairs.size(), sizeof(char*)));
            result->texts = static_cast<char**>(std::calloc(pairs.size(), sizeof(char*)));
            result->count = static_cast<int32_t>(pairs.size());
            bool complete = result->nodes && result->texts;
            for (size_t i = 0; complete && i < pairs.size(); ++i) {
                result->nodes[i] = copy(pairs[i].first);
                result->texts[i] = copy(pairs[i].second);
                complete = result->nodes[i] && result->texts[i];
            }
            if (!complete) {
                vqe_effect_composer_release_dump_result(result);
                return static_cast<int>(kApiFail);
            }
            return static_cast<int>(kApiOk);
        });
    });
}

VQE_EXPORT int vqe_effect_composer_release_dump_result(vqe_composer_dump_result_st* result) {
    if (!result) return kApiOk;
    for (int32_t i = 0; i < result->count; ++i) {
        if (result->nodes) std::free(result->nodes[i]);
        if (result->texts) std::free(result->texts[i]);
    }
    std::free(result->nodes);
    std::free(result->texts);
    result->nodes = nullptr;
    result->texts = nullptr;
    result->count = 0;
    return kApiOk;
}

VQE_EXPORT int vqe_effect_composer_exclusion_compare(vqe_effect_handle_t handle, const char* newPath,
                                                     const char* oldPath, const char* tag, int* result) {
    const char* function = "vqe_effect_composer_exclusion_compare";
    return noThrow(function, [&]() {
        if (!handle) return static_cast<int>(kApiNullHandle);
        if (!result) {
            VQE_LOG(6, "%s: result == nullptr", function);
            return static_cast<int>(kApiNullArgument);
        }
        const int code = callEffect(
            handle,
            [&](EffectManager& e) {
                RenderManager* rm = e.renderManager();
                if (!newPath || !oldPath || !rm) return kNoEngine;
                *result = rm->composerExclusionCompare(newPath, oldPath, tag ? tag : "");
                return static_cast<int>(kApiOk);
            },
            kNoEngine);
        if (code == kNoEngine) {
            VQE_LOG(6, "%s: newNodePath = %s, oldNodePath = %s", function, text(newPath), text(oldPath));
            return static_cast<int>(kApiFail);
        }
        return code;
    });
}

VQE_EXPORT int vqe_effect_composer_check_node_exclusion(vqe_effect_handle_t handle, const char* path,
                                                        const char* tag, int* result) {
    const char* function = "vqe_effect_composer_check_node_exclusion";
    return noThrow(function, [&]() {
        if (!handle) return static_cast<int>(kApiNullHandle);
        if (!result) {
            VQE_LOG(6, "%s: result == nullptr", function);
            return static_cast<int>(kApiNullArgument);
        }
        const int code = callEffect(
            handle,
            [&](EffectManager& e) {
                RenderManager* rm = e.renderManager();
                if (!path || !rm) return kNoEngine;
                *result = rm->checkComposerExclusion(path, tag ? tag : "");
                return static_cast<int>(kApiOk);
            },
            kNoEngine);
        if (code == kNoEngine) {
            VQE_LOG(6, "%s: nodePath = %s", function, text(path));
            return static_cast<int>(kApiFail);
        }
        return code;
    });
}

// ------------------------------------------------------------------ brushes

VQE_EXPORT int vqe_effect_composer_set_brush2d_enabled(vqe_effect_handle_t handle, const char* path, bool enabled) {
    return withNode("vqe_effect_composer_set_brush2d_enabled", handle, path, [&](EffectManager& e) {
        return e.setComposerBrush2DFilterEnable(brushPath(path, true), enabled);
    });
}

VQE_EXPORT int vqe_effect_composer_set_brush2d_param(vqe_effect_handle_t handle, const char* path,
                                                     const vqe_brush2d_param_st* param) {
    const char* function = "vqe_effect_composer_set_brush2d_param";
    if (handle && !param) {
        VQE_LOG(6, "%s: param is nullptr!", function);
        return kApiFail;
    }
    return withNode(function, handle, path, [&](EffectManager& e) {
        return e.setComposerBrush2DFilterParam(brushPath(path, true), param);
    });
}

VQE_EXPORT int vqe_effect_composer_get_brush2d_param(vqe_effect_handle_t handle, const char* path,
                                                     vqe_brush2d_param_st* param) {
    const char* function = "vqe_effect_composer_get_brush2d_param";
    if (handle && !param) {
        VQE_LOG(6, "%s: param is nullptr!", function);
        return kApiFail;
    }
    return withNode(function, handle, path, [&](EffectManager& e) {
        return e.getComposerBrush2DFilterParam(brushPath(path, true), param);
    });
}

VQE_EXPORT int vqe_effect_composer_clear_brush2d_strokes(vqe_effect_handle_t handle, const char* path) {
    return withNode("vqe_effect_composer_clear_brush2d_strokes", handle, path, [&](EffectManager& e) {
        return e.clearComposerBrush2DFilterStrokes(brushPath(path, true));
    });
}

VQE_EXPORT int vqe_effect_composer_undo_brush2d_stroke(vqe_effect_handle_t handle, const char* path) {
    return withNode("vqe_effect_composer_undo_brush2d_stroke", handle, path, [&](EffectManager& e) {
        return e.undoComposerBrush2DFilterStroke(brushPath(path, true));
    });
}

VQE_EXPORT int vqe_effect_composer_redo_brush2d_stroke(vqe_effect_handle_t handle, const char* path) {
    return withNode("vqe_effect_composer_redo_brush2d_stroke", handle, path, [&](EffectManager& e) {
        return e.redoComposerBrush2DFilterStroke(brushPath(path, true));
    });
}

VQE_EXPORT int vqe_effct_composer_get_brush2d_strokes(vqe_effect_handle_t handle, const char* path,
                                                      vqe_brush2d_redo_undo_st* state) {
    return withNode("vqe_effct_composer_get_brush2d_strokes", handle, path, [&](EffectManager& e) {
        return e.getComposerBrush2DFilterStrokes(path, state);
    });
}

VQE_EXPORT int vqe_effct_composer_set_brush2d_strokes(vqe_effect_handle_t handle, const char* path,
                                                      vqe_brush2d_redo_undo_st* state, bool apply) {
    return withNode("vqe_effct_composer_set_brush2d_strokes", handle, path, [&](EffectManager& e) {
        return e.setComposerBrush2DFilterStrokes(path, state, apply);
    });
}

VQE_EXPORT int vqe_effct_composer_set_strokes_rgba(vqe_effect_handle_t handle, const char* path, float* alphas,
                                                   int64_t count) {
    return withNode("vqe_effct_composer_set_strokes_alpha", handle, path, [&](EffectManager& e) {
        return e.setComposerBrush2DStrokesAlpha(path, alphas, count);
    });
}

VQE_EXPORT int vqe_effect_composer_get_image_brush_overlapped(vqe_effect_handle_t handle, const char* path,
                                                              float* point, bool* overlapped) {
    const char* function = "vqe_effect_composer_get_image_brush_overlapped";
    if (handle && !overlapped) {
        VQE_LOG(6, "%s: overlapped == nullptr", function);
        return kApiNullArgument;
    }
    return withNode(function, handle, path, [&](EffectManager& e) {
        bool out = false;
        const int result = e.getComposerBrush2DOverlapped(path, point, out);
        *overlapped = out;
        return result;
    });
}

// ------------------------------------------------------------------ retired

VQE_EXPORT int vqe_effect_composer_set_states(vqe_effect_handle_t, const char*) { return kApiRefused; }
VQE_EXPORT int vqe_effect_get_custom_algo_data(vqe_effect_handle_t, void*) { return kApiRefused; }
VQE_EXPORT int vqe_effect_set_custom_algo_data(vqe_effect_handle_t, const void*) { return kApiRefused; }

// ------------------------------------------------------ simplified interface

VQE_EXPORT int vqe_effect_ai_set_composer(vqe_effect_handle_t handle, const char* path) {
    return vqe_effect_set_composer(handle, path);
}
VQE_EXPORT int vqe_effect_ai_composer_set_mode(vqe_effect_handle_t handle, int mode, int orderType) {
    return vqe_effect_composer_set_mode(handle, mode, orderType);
}
VQE_EXPORT int vqe_effect_ai_composer_set_nodes(vqe_effect_handle_t handle, const char** paths, int count) {
    return vqe_effect_composer_set_nodes(handle, paths, count);
}
VQE_EXPORT int vqe_effect_ai_composer_set_nodes_with_tags(vqe_effect_handle_t handle, const char** paths,
                                                          const char** tags, int count) {
    return vqe_effect_composer_set_nodes_with_tags(handle, paths, count, tags);
}
VQE_EXPORT int vqe_effect_ai_composer_append_nodes(vqe_effect_handle_t handle, const char** paths, int count) {
    return vqe_effect_composer_append_nodes(handle, paths, count);
}
VQE_EXPORT int vqe_effect_ai_composer_append_nodes_with_tags(vqe_effect_handle_t handle, const char** paths,
                                                             const char** tags, int count) {
    return vqe_effect_composer_append_nodes_with_tags(handle, paths, count, tags);
}
VQE_EXPORT int vqe_effect_ai_composer_remove_nodes(vqe_effect_handle_t handle, const char** paths, int count) {
    return vqe_effect_composer_remove_nodes(handle, paths, count);
}
VQE_EXPORT int vqe_effect_ai_composer_update_node(vqe_effect_handle_t handle, const char* path, const char* tag,
                                                  float value) {
    return vqe_effect_composer_update_node(handle, path, tag, value);
}
