// The text form: engine objects and Variants to and from yaml-cpp nodes.

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/Math/Color.h"
#include "foundation/Math/Rect.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Base64.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Serializer.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

namespace {

const char* const kStrTag = "tag:yaml.org,2002:str";
// Files carry no schema; a bitset from a file never gets more bits than this.
constexpr int kMaxBitsetBits = 1 << 24;

RTTI* recordOfName(const std::string& name) {
    QuorerManager* m = QuorerManager::instance();
    RTTIManager* r = m ? m->getRTTIManager() : nullptr;
    return r ? r->getRTTI(Name(name)) : nullptr;
}

YAML::Node scalar(const std::string& text) { return YAML::Node(text); }

YAML::Node flowMap() {
    YAML::Node n(YAML::NodeType::Map);
    n.SetStyle(YAML::EmitterStyle::Flow);
    return n;
}

// The member of a map under a key, found by walking it (a lookup of a
// missing key on a const node gives a node that throws when asked anything).
YAML::Node member(const YAML::Node& map, const char* key) {
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->first.IsScalar() && it->first.Scalar() == key) return it->second;
    return YAML::Node(YAML::NodeType::Undefined);
}

std::string memberText(const YAML::Node& map, const char* key) {
    YAML::Node m = member(map, key);
    return m.IsDefined() && m.IsScalar() ? m.Scalar() : std::string();
}

float toFloat(const YAML::Node& n) { return n.as<float>(); }
float memberFloat(const YAML::Node& map, const char* key) { return toFloat(member(map, key)); }

YAML::Node floats(const float* v, const char* const* keys, int n) {
    YAML::Node m = flowMap();
    for (int i = 0; i < n; ++i) m[keys[i]] = scalar(FloatToText(v[i]));
    return m;
}

YAML::Node ToYaml(const Vector2f& v) {
    static const char* const k[] = {"x", "y"};
    const float f[] = {v.x, v.y};
    return floats(f, k, 2);
}
YAML::Node ToYaml(const Vector3f& v) {
    static const char* const k[] = {"x", "y", "z"};
    const float f[] = {v.x, v.y, v.z};
    return floats(f, k, 3);
}
YAML::Node ToYaml(const Vector4f& v) {
    static const char* const k[] = {"x", "y", "z", "w"};
    const float f[] = {v.x, v.y, v.z, v.w};
    return floats(f, k, 4);
}
YAML::Node ToYaml(const Quaternionf& v) {
    static const char* const k[] = {"w", "x", "y", "z"};
    const float f[] = {v.w, v.x, v.y, v.z};
    return floats(f, k, 4);
}
YAML::Node ToYaml(const Rect& v) {
    static const char* const k[] = {"x", "y", "w", "h"};
    const float f[] = {v.x, v.y, v.width, v.height};
    return floats(f, k, 4);
}
YAML::Node ToYaml(const Color& v) {
    static const char* const k[] = {"r", "g", "b", "a"};
    const float f[] = {v.r, v.g, v.b, v.a};
    return floats(f, k, 4);
}
YAML::Node ToYaml(const Plane& v) {
    static const char* const k[] = {"d", "x", "y", "z"};
    const float f[] = {v.d, v.normal.x, v.normal.y, v.normal.z};
    return floats(f, k, 4);
}
YAML::Node ToYaml(const AABB& v) {
    YAML::Node m = flowMap();
    m["min"] = ToYaml(v.min);
    m["max"] = ToYaml(v.max);
    return m;
}
YAML::Node ToYaml(const Guid& v) {
    YAML::Node m = flowMap();
    m["a"] = scalar(std::to_string((unsigned long long)v.data[0]));
    m["b"] = scalar(std::to_string((unsigned long long)v.data[1]));
    return m;
}
YAML::Node matrixToYaml(const char* name, const float* data, int n) {
    YAML::Node m = flowMap();
    m[kLTGSerializerYAMLClassKey] = scalar(name);
    YAML::Node values(YAML::NodeType::Sequence);
    for (int i = 0; i < n; ++i) values.push_back(scalar(FloatToText(data[i])));
    m["values"] = values;
    return m;
}
YAML::Node ToYaml(const Matrix3x3f& v) { return matrixToYaml("Matrix3x3f", v.m_Data, 9); }
YAML::Node ToYaml(const Matrix4x4f& v) { return matrixToYaml("Matrix4x4f", v.m_Data, 16); }
YAML::Node ToYaml(const DynamicBitset& v) {
    YAML::Node m = flowMap();
    m[kLTGSerializerYAMLClassKey] = scalar("DynamicBitset");
    m["numBits"] = scalar(std::to_string(v.size()));
    YAML::Node values(YAML::NodeType::Sequence);
    for (int i = 0; i < v.blockCount(); ++i) values.push_back(scalar(std::to_string(v.getBlock(i))));
    m["values"] = values;
    return m;
}

YAML::Node EnumToYaml(unsigned value, RTTI* record) {
    YAML::Node m(YAML::NodeType::Map);
    m[kLTGSerializerYAMLClassKey] = scalar(record->getName().str());
    const auto& entries = record->getEnumEntries();
    for (const auto& e : entries) {
        if (unsigned(e.second) == value) {
            m["value"] = scalar(e.first.str());
            return m;
        }
    }
    std::string joined;
    for (const auto& e : entries) {
        if (e.second == 0 || (unsigned(e.second) & value) == 0) continue;
        if (!joined.empty()) joined += "|";
        joined += e.first.str();
    }
    m["value"] = scalar(joined);
    return m;
}

bool hasSkipKey(const YAML::Node& n) { return n.IsMap() && member(n, kLTGSerializerYAMLSkipKey).IsDefined(); }

template <class T>
YAML::Node arrayToYaml(AssetManager* manager, const Variant& value, int fileIndex, int flowLimit) {
    PrimitiveVector<T> array = static_cast<PrimitiveVector<T>>(value);
    YAML::Node seq(YAML::NodeType::Sequence);
    for (int i = 0; i < array.size(); ++i) {
        const T& e = array[i];
        Variant element;
        if constexpr (std::is_integral<T>::value && std::is_signed<T>::value) {
            element = Variant((long long)e);
        } else if constexpr (std::is_integral<T>::value) {
            element = Variant((long long)(unsigned long long)e);
        } else if constexpr (std::is_floating_point<T>::value) {
            element = Variant(double(e));
        } else {
            element = Variant(e);
        }
        seq.push_back(Serializer::VariantToYaml(manager, element, fileIndex));
    }
    if (flowLimit > 0 && array.size() <= flowLimit) seq.SetStyle(YAML::EmitterStyle::Flow);
    return seq;
}

// The reference form of a persistent local object.
YAML::Node referenceToYaml(AssetManager* manager, Object* object, int fileIndex) {
    YAML::Node m = flowMap();
    m["localId"] = scalar(std::to_string(object->getLocalId(manager)));
    ObjectPersistent* persistent = manager ? manager->getObjectPersistent() : nullptr;
    const Name path = object->getPath(manager);
    const Name own = persistent ? persistent->getPath(fileIndex) : Name("");
    if (!path.isEmpty() && path != own) m["path"] = scalar(path.str());
    return m;
}

bool isReference(Object* object) { return object && object->isPersistent() && object->isLocal(); }

Vector2f ToVec2(const YAML::Node& n) { return Vector2f(memberFloat(n, "x"), memberFloat(n, "y")); }
Vector3f ToVec3(const YAML::Node& n) {
    return Vector3f(memberFloat(n, "x"), memberFloat(n, "y"), memberFloat(n, "z"));
}
Vector3f ToVec3d(const YAML::Node& n) {
    return Vector3f(float(member(n, "x").as<double>()), float(member(n, "y").as<double>()),
                    float(member(n, "z").as<double>()));
}
Vector4f ToVec4(const YAML::Node& n) {
    return Vector4f(memberFloat(n, "x"), memberFloat(n, "y"), memberFloat(n, "z"), memberFloat(n, "w"));
}
Guid ToGuid(const YAML::Node& n) {
    return Guid(member(n, "a").as<unsigned long long>(), member(n, "b").as<unsigned long long>());
}

template <class M, int N>
Variant ToMatrix(const YAML::Node& n) {
    M m;  // identity
    YAML::Node values = member(n, "values");
    if (values.IsDefined() && values.IsSequence()) {
        const int count = std::min<int>(int(values.size()), N);
        for (int i = 0; i < count; ++i) m.m_Data[i] = toFloat(values[i]);
    }
    return Variant(m);
}

Variant ToDynamicBitset(const YAML::Node& n) {
    const int bits = member(n, "numBits").as<int>();
    if (bits < 0 || bits > kMaxBitsetBits) {
        LE_LOGE("DynamicBitset of %d bits refused", bits);
        return Variant();
    }
    DynamicBitset set(bits);
    YAML::Node values = member(n, "values");
    if (values.IsDefined() && values.IsSequence()) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (int64_t(i) >= set.blockCount()) {
                LE_LOGE("Input blocknum is larger than current block num!");
                continue;
            }
            set.setBlock(int(i), values[i].as<uint32_t>());
        }
    }
    return Variant(set);
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b])) ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1])) --e;
    return s.substr(b, e - b);
}

Variant scalarToVariant(const YAML::Node& node) {
    const std::string& text = node.Scalar();
    const std::string& tag = node.Tag();
    if (tag == kStrTag || tag == "!") return Variant(text);
    if (text == "true") return Variant(true);
    if (text == "false") return Variant(false);
    long long i;
    if (YAML::convert<long long>::decode(node, i)) return Variant(i);
    double d;
    if (YAML::convert<double>::decode(node, d)) return Variant(d);
    return Variant(text);
}

Object* yamlToObject(AssetManager* manager, const YAML::Node& node, const SerializedObjectIdentifier& id,
                     LoadContext* context, const Name& defaultClass, Object* into, int depth);

Variant toVariant(AssetManager* manager, const YAML::Node& node, int fileIndex, LoadContext* context, int depth) {
    if (depth > Serializer::kMaxDepth) {
        LE_LOGE("value nested deeper than %d levels refused", Serializer::kMaxDepth);
        return Variant();
    }
    if (!node.IsDefined()) return Variant();
    if (node.IsScalar()) return scalarToVariant(node);
    if (node.IsSequence()) {
        Vector out;
        for (size_t i = 0; i < node.size(); ++i) {
            Variant element = toVariant(manager, node[i], fileIndex, context, depth + 1);
            if (element.isNil() || element.isNullptr()) return element;
            // An old-form prefab instance stands for its entities.
            Object* o = element.getObject();
            if (o && o->isInstanceOfRTTI(PrefabInstance::getRTTIStatic()) &&
                static_cast<PrefabInstance*>(o)->getVersion() == "V1") {
                Vector& entities = static_cast<PrefabInstance*>(o)->getEntities();
                for (int k = 0; k < entities.size(); ++k) out.pushBack(entities[k]);
                continue;
            }
            out.pushBack(element);
        }
        return Variant(out);
    }
    if (!node.IsMap()) return Variant();
    const std::string className = memberText(node, kLTGSerializerYAMLClassKey);
    if (!className.empty()) {
        RTTI* record = recordOfName(className);
        if (!record) {
            LE_LOGE("Unrecognized type: %s", className.c_str());
            return Variant();
        }
        if (record->getKind() == RTTI_KIND_CLASS && record->isDerivedFromObject()) {
            Object* object = yamlToObject(manager, node, SerializedObjectIdentifier(fileIndex, 0), context,
                                          Name(className), nullptr, depth + 1);
            return Variant(object);
        }
        if (record->getKind() == RTTI_KIND_ENUM) {
            int value = 0;
            for (const std::string& piece : split(memberText(node, "value"), '|')) {
                bool found = false;
                int v = record->getEnumValue(Name(trimmed(piece)), found);
                if (found) value |= v;
            }
            return Variant(record, value);
        }
        if (className == "Map") {
            Map out;
            for (auto it = node.begin(); it != node.end(); ++it) {
                const std::string key = it->first.Scalar();
                if (key == kLTGSerializerYAMLClassKey) continue;
                Variant value = toVariant(manager, it->second, fileIndex, context, depth + 1);
                if (value.isNil() || value.isNullptr()) return value;
                out.set(Variant(key), value);
            }
            return Variant(out);
        }
        if (className == "DynamicBitset") return ToDynamicBitset(node);
        if (className == "Matrix3x3f") return ToMatrix<Matrix3x3f, 9>(node);
        if (className == "Matrix4x4f") return ToMatrix<Matrix4x4f, 16>(node);
        return Variant();
    }
    if (node.size() == 0) return Variant();
    // The first up to four keys choose the form; their order matters.
    std::string keys;
    size_t count = 0;
    for (auto it = node.begin(); it != node.end() && count < 4; ++it, ++count) {
        if (count) keys += ",";
        keys += it->first.Scalar();
    }
    if (keys == "localId" || keys == "localId,path") {
        ObjectPersistent* persistent = manager ? manager->getObjectPersistent() : nullptr;
        const int localId = member(node, "localId").as<int>();
        const std::string path = count == 2 ? memberText(node, "path")
                                            : (persistent ? persistent->getPath(fileIndex).str() : std::string());
        return Variant(Serializer::loadReference(manager, path, localId, context));
    }
    if (keys == "x,y") return Variant(ToVec2(node));
    if (keys == "min,max") return Variant(AABB(ToVec3d(member(node, "min")), ToVec3d(member(node, "max"))));
    if (keys == "x,y,z") return Variant(ToVec3(node));
    if (keys == "x,y,z,w") return Variant(ToVec4(node));
    if (keys == "x,y,w,h")
        return Variant(Rect(memberFloat(node, "x"), memberFloat(node, "y"), memberFloat(node, "w"), memberFloat(node, "h")));
    if (keys == "d,x,y,z") return Variant(Plane(ToVec3(node), memberFloat(node, "d")));
    if (keys == "r,g,b,a")
        return Variant(Color(memberFloat(node, "r"), memberFloat(node, "g"), memberFloat(node, "b"), memberFloat(node, "a")));
    if (keys == "w,x,y,z")
        return Variant(Quaternionf(memberFloat(node, "x"), memberFloat(node, "y"), memberFloat(node, "z"),
                                   memberFloat(node, "w")));
    if (keys == "a,b") return Variant(ToGuid(node));
    return Variant();
}

// ---- old-form (version-1) prefab instances: a prefab reference, the scene
// and the overrides as edited objects keyed by the Guids of the prefab's objects.

using GuidTable = std::unordered_map<Guid, Object*, GuidHash>;

struct V1Reading {
    AssetManager* manager;
    SerializedObjectIdentifier id;
    LoadContext* context;
    GuidTable table;
};

void applyPrefabObjectOverrides(V1Reading& r, const YAML::Node& list, Vector& added, Vector& removed, int depth);

void setNamedProperty(Object* object, const char* name, const Variant& value) {
    Property* p = object->getRTTI() ? object->getRTTI()->getProperty(Name(name), true) : nullptr;
    if (p && p->getSetter()) p->set(object, value);
}

void applyPrefabObjectModifyOverride(V1Reading& r, const YAML::Node& element, int depth) {
    auto found = r.table.find(ToGuid(member(element, "prefabObjectGuid")));
    if (found == r.table.end() || !found->second) return;
    Object* target = found->second;
    RTTI* record = target->getRTTI();
    if (!record || memberText(element, kLTGSerializerYAMLClassKey) != record->getName().str()) return;
    Entity* entity = dynamic_cast<Entity*>(target);
    for (auto it = element.begin(); it != element.end(); ++it) {
        const std::string key = it->first.Scalar();
        if (key.compare(0, 2, "__") == 0 || key == "guid" || key == "prefab" || key == "prefabObjectGuid") continue;
        Property* property = record->getProperty(Name(key), true);
        if (!property || !property->hasFlag(PROPERTY_SERIALIZED)) continue;
        if (entity && key == "components") {
            Vector added, removed;
            applyPrefabObjectOverrides(r, it->second, added, removed, depth + 1);
            for (int i = 0; i < added.size(); ++i)
                if (auto* c = dynamic_cast<Component*>(added[i].getObject())) entity->addComponent(c);
            for (int i = 0; i < removed.size(); ++i)
                if (auto* c = dynamic_cast<Component*>(removed[i].getObject())) entity->removeComponent(c);
            continue;
        }
        Variant value = toVariant(r.manager, it->second, r.id.fileIndex, r.context, depth + 1);
        if (value.isNil()) continue;
        Variant applied = IsProxyVariant(value) ? ProxyToVariant(value) : value.cloneObject(nullptr);
        Serializer::setProperty(property, target, applied);
    }
}

void applyPrefabObjectOverrides(V1Reading& r, const YAML::Node& list, Vector& added, Vector& removed, int depth) {
    if (depth > Serializer::kMaxDepth || !list.IsDefined() || !list.IsSequence()) return;
    for (size_t i = 0; i < list.size(); ++i) {
        const YAML::Node element = list[i];
        if (!element.IsMap()) continue;
        const YAML::Node type = member(element, "__overrideType");
        if (type.IsDefined()) {
            switch (type.as<int>()) {
                case 0: applyPrefabObjectModifyOverride(r, element, depth); break;
                case 1: {
                    Object* o = yamlToObject(r.manager, element, SerializedObjectIdentifier(r.id.fileIndex, 0),
                                             r.context, Name(""), nullptr, depth + 1);
                    if (o) added.pushBack(Variant(o));
                    break;
                }
                case 2: {
                    auto found = r.table.find(ToGuid(member(element, "prefabObjectGuid")));
                    if (found != r.table.end()) removed.pushBack(Variant(found->second));
                    break;
                }
                default: break;
            }
            continue;
        }
        if (!member(element, "localId").IsDefined()) continue;
        ObjectPersistent* persistent = r.manager ? r.manager->getObjectPersistent() : nullptr;
        const std::string path = persistent ? persistent->getPath(r.id.fileIndex).str() : std::string();
        SharePtr<Object> loaded(Serializer::loadReference(r.manager, path, member(element, "localId").as<int>(), r.context));
        auto* component = dynamic_cast<Component*>(loaded.get());
        if (!component) continue;
        auto found = r.table.find(component->getPrefabObjectGuid());
        auto* replaced = found == r.table.end() ? nullptr : dynamic_cast<Component*>(found->second);
        Entity* owner = replaced ? replaced->getEntity() : nullptr;
        if (!owner) continue;
        owner->removeComponent(replaced);
        owner->addComponent(component);
    }
}

Object* yamlToPrefabInstanceV1(AssetManager* manager, const YAML::Node& node, const SerializedObjectIdentifier& id,
                               LoadContext* context, int depth) {
    Variant prefabValue = toVariant(manager, member(node, "prefab"), id.fileIndex, context, depth + 1);
    Variant sceneValue = toVariant(manager, member(node, "scene"), id.fileIndex, context, depth + 1);
    auto* prefab = dynamic_cast<Prefab*>(prefabValue.getObject());
    if (!prefab) return nullptr;
    PrefabInstance* instance = lustrin_create_object<PrefabInstance>();
    if (!instance) return nullptr;
    SharePtr<PrefabInstance> hold(instance);
    Entity* root = prefab->instantiate(instance);
    auto place = [&](Object* e) {
        setNamedProperty(e, "prefab", prefabValue);
        setNamedProperty(e, "scene", sceneValue);
    };
    Vector& entities = instance->getEntities();
    for (int i = 0; i < entities.size(); ++i)
        if (Object* e = entities[i].getObject()) place(e);
    V1Reading reading{manager, id, context, {}};
    // The copies are keyed by the Guids of the prefab objects they were made from.
    if (root) root->getGuidToObjectMap(reading.table, true);
    Vector added, removed;
    applyPrefabObjectOverrides(reading, member(node, "entityOverrides"), added, removed, depth + 1);
    for (int i = 0; i < added.size(); ++i) {
        auto* e = dynamic_cast<Entity*>(added[i].getObject());
        if (!e) continue;
        instance->addEntity(e);
        place(e);
    }
    if (!removed.empty()) LE_LOGE("entities from an original prefab resource cannot be removed, use disable instead.");
    instance->setVersion("V1");
    // The caller's Variant takes the instance over.
    hold->retain();
    hold = nullptr;
    instance->reduce();
    return instance;
}

Object* yamlToObject(AssetManager* manager, const YAML::Node& node, const SerializedObjectIdentifier& id,
                     LoadContext* context, const Name& defaultClass, Object* into, int depth) {
    if (depth > Serializer::kMaxDepth) {
        LE_LOGE("object nested deeper than %d levels refused", Serializer::kMaxDepth);
        return nullptr;
    }
    Object* object = nullptr;
    bool created = false;
    bool held = false;
    try {
        if (!node.IsMap()) return nullptr;
        std::string className = memberText(node, kLTGSerializerYAMLClassKey);
        if (className.empty()) className = defaultClass.str();
        if (className.empty()) return nullptr;
        if (className == "PrefabInstance" && member(node, "entityOverrides").IsDefined())
            return yamlToPrefabInstanceV1(manager, node, id, context, depth);
        RTTI* objRtti = recordOfName(className);
        if (objRtti && (objRtti->getKind() != RTTI_KIND_CLASS || !objRtti->isDerivedFromObject())) objRtti = nullptr;
        LE_ASSERT_RETURN(objRtti, nullptr);
        bool live = false;
        object = Serializer::obtainObject(manager, objRtti, id, into, created, live);
        if (live || !object) return object;
        // Held while its properties are read, so that no value dropped on the
        // way takes the last reference.
        object->retain();
        held = true;
        object->setAssetManager(manager);
        object->onLoadBegin();
        if (MemoryView* view = dynamic_cast<MemoryView*>(object)) {
            const std::string text = memberText(node, "bytes");
            size_t length = 0;
            unsigned char* bytes = b64_decode_ex(text.c_str(), text.size(), &length);
            if (bytes) view->set(bytes, int(length));
            std::free(bytes);
        } else {
            for (auto it = node.begin(); it != node.end(); ++it) {
                const std::string key = it->first.Scalar();
                if (key.compare(0, 2, "__") == 0) continue;
                Property* property = objRtti->getProperty(Name(key), true);
                if (!property || !property->hasFlag(PROPERTY_SERIALIZED) || !it->second.IsDefined()) continue;
                Variant value = toVariant(manager, it->second, id.fileIndex, context, depth + 1);
                if (value.isNil() || value.isNullptr()) {
                    if (created) {
                        object->release();
                    } else {
                        object->reduce();
                    }
                    LE_ASSERT_RETURN(false, nullptr);
                }
                Serializer::setProperty(property, object, value);
            }
        }
        object->onLoadEnd();
        object->reduce();
        return object;
    } catch (const std::exception& e) {
        LE_LOGE("%s", e.what());
        if (held) {
            if (created) {
                object->release();
            } else {
                object->reduce();
            }
        }
        return nullptr;
    }
}

}  // namespace

YAML::Node Serializer::ObjectToYaml(AssetManager* manager, Object* object, int fileIndex) {
    return toYaml(manager, object, fileIndex, true);
}

YAML::Node Serializer::toYaml(AssetManager* manager, Object* object, int fileIndex, bool topLevel) {
    YAML::Node map(YAML::NodeType::Map);
    if (!object || !object->getRTTI()) return map;
    RTTI* record = object->getRTTI();
    if (!topLevel) map[kLTGSerializerYAMLClassKey] = scalar(record->getName().str());
    object->onSaveBegin();
    if (MemoryView* view = dynamic_cast<MemoryView*>(object)) {
        map[kLTGSerializerYAMLClassKey] = scalar("MemoryView");
        char* text = b64_encode(view->getData(), size_t(view->getSize() > 0 ? view->getSize() : 0));
        map["bytes"] = scalar(text ? text : "");
        std::free(text);
    } else {
        const bool override = overrideFlagOf(object);
        for (Property* p : record->getPropertiesRecursive()) {
            if (!p->hasFlag(PROPERTY_SERIALIZED) || !p->getGetter()) continue;
            Variant value = p->getGetter()->call(object);
            if (!needToBeSerialized(value, override)) continue;
            YAML::Node n = isReference(value.getObject()) ? referenceToYaml(manager, value.getObject(), fileIndex)
                                                           : VariantToYaml(manager, value, fileIndex);
            if (!n.IsNull()) map[p->getName()] = n;
        }
    }
    object->onSaveEnd();
    return map;
}

YAML::Node Serializer::VariantToYaml(AssetManager* manager, const Variant& value, int fileIndex) {
    switch (value.getType()) {
        case VT_INT64: return scalar(std::to_string(value.asInt64()));
        case VT_BOOL: return scalar(value.asInt64() ? "true" : "false");
        case VT_DOUBLE: {
            // Float properties and float arrays reach here widened: a double
            // that is exactly a float is written as the float it came from.
            const double d = value.asDouble();
            const float f = float(d);
            return scalar(double(f) == d ? FloatToText(f) : DoubleToText(d));
        }
        case VT_STRING: {
            const std::string text = value.toString();
            YAML::Node n = scalar(text);
            if (isSpecialString(text)) n.SetTag(kStrTag);
            return n;
        }
        case VT_VECTOR2F: return ToYaml(static_cast<Vector2f>(value));
        case VT_VECTOR3F: return ToYaml(static_cast<Vector3f>(value));
        case VT_VECTOR4F: return ToYaml(static_cast<Vector4f>(value));
        case VT_QUATERNIONF: return ToYaml(static_cast<Quaternionf>(value));
        case VT_RECT: return ToYaml(static_cast<Rect>(value));
        case VT_COLOR: return ToYaml(static_cast<Color>(value));
        case VT_PLANE: return ToYaml(static_cast<Plane>(value));
        case VT_AABB: return ToYaml(static_cast<AABB>(value));
        case VT_GUID: return ToYaml(static_cast<Guid>(value));
        case VT_MATRIX3X3F: return ToYaml(static_cast<Matrix3x3f>(value));
        case VT_MATRIX4X4F: return ToYaml(static_cast<Matrix4x4f>(value));
        case VT_DYNAMIC_BITSET: return ToYaml(static_cast<DynamicBitset>(value));
        case VT_ENUM: {
            const VariantEnum* e = value.getEnum();
            return e && e->rtti ? EnumToYaml(unsigned(e->value), e->rtti) : YAML::Node();
        }
        case VT_INT8_VECTOR: return arrayToYaml<signed char>(manager, value, fileIndex, 9);
        case VT_INT16_VECTOR: return arrayToYaml<short>(manager, value, fileIndex, 9);
        case VT_INT32_VECTOR: return arrayToYaml<int>(manager, value, fileIndex, 9);
        case VT_INT64_VECTOR: return arrayToYaml<long long>(manager, value, fileIndex, 9);
        case VT_UINT8_VECTOR: return arrayToYaml<unsigned char>(manager, value, fileIndex, 9);
        case VT_UINT16_VECTOR: return arrayToYaml<unsigned short>(manager, value, fileIndex, 9);
        case VT_UINT32_VECTOR: return arrayToYaml<unsigned int>(manager, value, fileIndex, 9);
        case VT_FLOAT_VECTOR: return arrayToYaml<float>(manager, value, fileIndex, 9);
        case VT_DOUBLE_VECTOR: return arrayToYaml<double>(manager, value, fileIndex, 9);
        case VT_STRING_VECTOR: return arrayToYaml<std::string>(manager, value, fileIndex, 0);
        case VT_VEC2_VECTOR: return arrayToYaml<Vector2f>(manager, value, fileIndex, 3);
        case VT_VEC3_VECTOR: return arrayToYaml<Vector3f>(manager, value, fileIndex, 2);
        case VT_VEC4_VECTOR: return arrayToYaml<Vector4f>(manager, value, fileIndex, 2);
        case VT_MAT3_VECTOR: return arrayToYaml<Matrix3x3f>(manager, value, fileIndex, 0);
        case VT_MAT4_VECTOR: return arrayToYaml<Matrix4x4f>(manager, value, fileIndex, 0);
        case VT_VECTOR: {
            Vector vector = static_cast<Vector>(value);
            YAML::Node seq(YAML::NodeType::Sequence);
            for (int i = 0; i < vector.size(); ++i) {
                const Variant& element = vector[i];
                if (!needToBeSerialized(element, false)) continue;
                YAML::Node n = isReference(element.getObject())
                                   ? referenceToYaml(manager, element.getObject(), fileIndex)
                                   : VariantToYaml(manager, element, fileIndex);
                if (n.IsNull() || hasSkipKey(n)) continue;
                seq.push_back(n);
            }
            return seq;
        }
        case VT_MAP: {
            Map map = static_cast<Map>(value);
            YAML::Node out(YAML::NodeType::Map);
            out[kLTGSerializerYAMLClassKey] = scalar("Map");
            std::vector<std::pair<std::string, Variant>> entries;
            for (const Variant& key : map.getKeys())
                if (key.getType() == VT_STRING) entries.emplace_back(key.toString(), map.find(key));
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& e : entries) {
                if (!needToBeSerialized(e.second, false)) continue;
                YAML::Node n = isReference(e.second.getObject())
                                   ? referenceToYaml(manager, e.second.getObject(), fileIndex)
                                   : VariantToYaml(manager, e.second, fileIndex);
                if (n.IsNull() || hasSkipKey(n)) continue;
                out[e.first] = n;
            }
            return out;
        }
        case VT_OBJECT: {
            Object* object = value.getObject();
            if (!object) return YAML::Node();
            if (isReference(object)) return referenceToYaml(manager, object, fileIndex);
            if (IsProxyVariant(value)) return VariantToYaml(manager, ProxyToVariant(value), fileIndex);
            return toYaml(manager, object, fileIndex, false);
        }
        default: return YAML::Node();
    }
}

Object* Serializer::YamlToObject(AssetManager* manager, const YAML::Node& node, const SerializedObjectIdentifier& id,
                                 LoadContext* context, const Name& className, Object* into) {
    return yamlToObject(manager, node, id, context, className, into, 0);
}

Variant Serializer::ToVariant(AssetManager* manager, const YAML::Node& node, int fileIndex, LoadContext* context) {
    try {
        return toVariant(manager, node, fileIndex, context, 0);
    } catch (const std::exception& e) {
        LE_LOGE("%s", e.what());
        return Variant();
    }
}

}  // namespace LustrinEngine
