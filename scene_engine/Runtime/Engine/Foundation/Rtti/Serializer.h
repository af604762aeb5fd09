#pragma once
// Engine objects and Variants to and from the two file forms: YAML nodes
// (one document per object) and self-describing byte records.  Which
// properties are written, how references, value proxies and prefab-made
// objects are treated, is decided once here for both forms.
//
// Design rules:
// - Reading is outside input: every yaml-cpp call is guarded (an exception
//   fails that object with its message), values nest at most kMaxDepth deep,
//   and no byte is read or allocated past a record.
// - An object this read created is destroyed when the read fails; an object
//   given to fill, or one already live, is kept.
// - No state between calls; references load their targets through the
//   asset manager and the same LoadContext.

#include <cstdint>
#include <string>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/SerializedObjectIdentifier.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"

namespace YAML {
class Node;
}

namespace LustrinEngine {

class AssetManager;
class Object;
class RTTI;
class Property;
struct LoadContext;

extern const char* const kLTGSerializerYAMLClassKey;         // "__class"
extern const char* const kLTGSerializerYAMLSkipKey;          // "__skip"
extern const char* const kLTGSerializerYAMLOverrideTypeKey;  // "__overrideType"

// Number text of the file forms: floats with 7 significant digits, doubles
// with 16, general notation (1.5f "1.5", 1.0 "1", 0.1f "0.1").
std::string FloatToText(float value);
std::string DoubleToText(double value);
// "true", "false", or a text whose number reads back as itself.
bool isSpecialString(const std::string& text);
std::vector<std::string> split(const std::string& text, char separator);
bool IsProxyVariant(const Variant& value);
Variant ProxyToVariant(const Variant& value);

class Serializer {
public:
    // Deepest nesting of values a reader follows.
    static constexpr int kMaxDepth = 128;

    // Text form.
    static YAML::Node ObjectToYaml(AssetManager* manager, Object* object, int fileIndex);
    static YAML::Node toYaml(AssetManager* manager, Object* object, int fileIndex, bool topLevel);
    static YAML::Node VariantToYaml(AssetManager* manager, const Variant& value, int fileIndex);
    static Object* YamlToObject(AssetManager* manager, const YAML::Node& node, const SerializedObjectIdentifier& id,
                                LoadContext* context, const Name& className, Object* into);
    static Variant ToVariant(AssetManager* manager, const YAML::Node& node, int fileIndex, LoadContext* context);
    static bool YamlToObjectInPlace(AssetManager*, Object*, const YAML::Node&) { return false; }

    // Which values are written.
    static bool needToBeSerialized(const Variant& value, bool override);
    static bool needToBeSerialized(Object* object, bool override);

    // Binary form.
    static void ObjectToBytes(AssetManager* manager, std::vector<unsigned char>& out, Object* object, int fileIndex);
    static void _ObjectToBytes(AssetManager* manager, std::vector<unsigned char>& out, Object* object, int fileIndex,
                               unsigned& size);
    static void _VariantToBytes(AssetManager* manager, std::vector<unsigned char>& out, const Variant& value,
                                int fileIndex, unsigned& size);
    static void VectorToBytes(AssetManager* manager, std::vector<unsigned char>& out, const Vector& vector,
                              int fileIndex, unsigned& size);
    static void MapToBytes(AssetManager* manager, std::vector<unsigned char>& out, const Map& map, int fileIndex,
                           unsigned& size);
    static void _PersistentObjToBytes(AssetManager* manager, std::vector<unsigned char>& out, Object* object,
                                      int fileIndex, unsigned& size);
    static Object* BytesToObject(AssetManager* manager, const unsigned char* bytes, int count,
                                 const SerializedObjectIdentifier& id, LoadContext* context, const Name& className,
                                 Object* into);
    static Object* BytesToObjectV2(AssetManager* manager, const unsigned char* bytes, int count,
                                   const SerializedObjectIdentifier& id, LoadContext* context, const Name& className,
                                   Object* into);
    static Variant BytesToVariant(AssetManager* manager, const unsigned char*& cursor, int& remaining, int fileIndex,
                                  LoadContext* context);
    static Variant BytesToVariantV2(AssetManager* manager, const unsigned char*& cursor, int& remaining,
                                    int fileIndex, LoadContext* context);

    // Shared by both readers: the object of a position (step "obtain"), with
    // `created` telling whether this read made it; null with `live` set when
    // a live object already holds the position.
    static Object* obtainObject(AssetManager* manager, RTTI* record, const SerializedObjectIdentifier& id,
                                Object* into, bool& created, bool& live);
    // Sets one read value through the property (hand-over bit honoured).
    static void setProperty(Property* property, Object* object, Variant& value);
    // Whether the object is an override that adds an entity.
    static bool overrideFlagOf(Object* object);
    // The object referred to by (path, local id), loaded through the asset manager.
    static Object* loadReference(AssetManager* manager, const std::string& path, int localId, LoadContext* context);
};

}  // namespace LustrinEngine
