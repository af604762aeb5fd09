#pragma once
// What accompanies one load from its start to its end: optional import
// settings from the caller, and every serialized file the load opened, so
// that the party that made the context closes them all when the load ends.

#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/SerializedFile.h"

namespace LustrinEngine {

class Object;

struct LoadContext {
    // Import settings supplied by the caller (may be null).
    Object* settings = nullptr;
    std::vector<SharePtr<SerializedFile>> files;

    // Enters a file once.
    void addFile(SerializedFile* file) {
        if (!file) return;
        for (const SharePtr<SerializedFile>& f : files)
            if (f.get() == file) return;
        files.emplace_back(file);
    }
    void closeFiles() {
        for (const SharePtr<SerializedFile>& f : files) f->close();
    }
};

}  // namespace LustrinEngine
