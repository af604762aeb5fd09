#pragma once
// The standalone detectors' handles: per detector kind ("FaceDetect",
// "FaceAttr", "HandDetect", "Animoji") a table that turns a vision module's
// handle into a small positive integer for the C interface.  Numbers count
// from 1 per kind and are never reused within a process, so a stale number
// of a destroyed detector can never reach another one.
//
// A module handle lives in a shared reference whose deleter releases it:
// removing the entry while a detect call on another thread still holds the
// reference only releases the module handle when that call returns.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace VQE::api {

class DetectorHandleTable {
public:
    using ModuleHandle = std::shared_ptr<void>;

    static DetectorHandleTable& instance();

    // The new number (positive), or -1 for a null handle or when the kind's
    // numbers are used up.
    int addHandle(const std::string& kind, ModuleHandle handle);
    // Null when the kind or the number is unknown.
    ModuleHandle getHandle(const std::string& kind, int64_t number) const;
    // 0 when the entry was removed; -1 for an unknown kind or number.
    int removeHandle(const std::string& kind, int64_t number);

private:
    struct Kind {
        int next = 1;
        std::map<int, ModuleHandle> handles;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Kind> m_kinds;
};

}  // namespace VQE::api
