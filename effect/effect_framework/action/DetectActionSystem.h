#pragma once
// Watched detection actions: a consumer registers a face, legacy-hand,
// pet-face or hand-gesture action for one slot; once per frame the states
// advance from the frame's detection records, so the consumer can ask
// whether the action just started (1), is held (2), just stopped (3) or is
// idle (0).  Registrations are counted per key.  Every step takes the mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace VRC {
class CBundle;
}

namespace VQE {

enum DetectActionType : int32_t {
    DETECT_ACTION_FACE = 1,
    DETECT_ACTION_LEGACY_HAND = 2,
    DETECT_ACTION_PET_FACE = 4,
    DETECT_ACTION_HAND_GESTURE = 8,
};

struct DetectActionInfo_st {
    int32_t status = 0;  // 0 idle, 1 started, 2 held, 3 stopped
    int32_t refCount = 0;
    int32_t index = 0;
    int32_t type = 0;
    uint64_t action = 0;
};

class DetectActionSystem {
public:
    DetectActionSystem();
    ~DetectActionSystem();
    DetectActionSystem(const DetectActionSystem&) = delete;
    DetectActionSystem& operator=(const DetectActionSystem&) = delete;

    void registerAction(int32_t type, int32_t index, uint64_t action);
    void unRegisterAction(int32_t type, int32_t index, uint64_t action);
    void processAction(const VRC::CBundle& bundle);
    void processAction(int32_t type, int32_t index, uint64_t action);
    int32_t getActionStatus(int32_t type, int32_t index, uint64_t action);

    static std::string actionKey(int32_t type, int32_t index, uint64_t action);
    void insertAction(const std::string& key, int32_t type, int32_t index, uint64_t action);
    void processActionStatus(const std::string& key, uint64_t current);
    void removeAction(const std::string& key);

    size_t size();

private:
    void advance(DetectActionInfo_st& info, uint64_t current);

    std::unordered_map<std::string, std::unique_ptr<DetectActionInfo_st>> m_actions;
    std::recursive_mutex m_mutex;
    int32_t m_counters[4] = {};  // per type bit 1, 2, 4, 8
};

}  // namespace VQE
