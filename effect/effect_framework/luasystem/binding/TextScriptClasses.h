#pragma once
// The text bitmaps' part of the script module: "VQETextLayoutParam" (a text
// style a script fills in) and "VQECharLayoutInfo" (one rectangle record of a
// rendered text).  Both construct without arguments and expose every field
// under its record name; familyName and fontPath are strings (nil when unset).

#include <string>

#include "render_core/framework/text/TextBitmapTypes.h"

namespace VQE {

// The script class "VQETextLayoutParam": the style record with storage of its
// own for the two names, so a script's strings outlive the assignment.
// Native code hands it to the text creator as a record (`record()`).
class ScriptTextLayoutParam {
public:
    ScriptTextLayoutParam() = default;
    ScriptTextLayoutParam(const ScriptTextLayoutParam& other) { *this = other; }
    ScriptTextLayoutParam& operator=(const ScriptTextLayoutParam& other);

    // The record, its names pointing into this object (null when unset).
    const VQETextLayoutParam* record();

    VQETextLayoutParam fields;  // numbers; the name pointers are set by record()
    std::string familyName;
    std::string fontPath;
    bool hasFamilyName = false;
    bool hasFontPath = false;
};

namespace script {
// Called once by the module's own registration.
void registerTextScriptClasses();
}  // namespace script
}  // namespace VQE
