#pragma once
// The latest samples of one sensor kind, newest first, and the sample nearest
// a frame time.  Insertion comes from the back end's delivery thread and
// lookup from the frame thread; every operation holds the queue's mutex.

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "effect/sensor/SensorTypes.h"

namespace VQE {

// A searched time (the key) against an entry's time.
enum CompareResult { kKeyLater = 0, kKeyEarlier = 1, kKeyEqual = 2 };

class DeviceSensorDataQueue {
public:
    static constexpr size_t kCapacity = 100;

    struct DataInfo {
        std::shared_ptr<SensorData> data;
        // What every search uses; kept beside the copy.
        double time = 0.0;
    };
    using DataList = std::list<DataInfo>;

    // Inserts a copy at `time`, before any entry with an equal time; the
    // oldest entry goes when more than kCapacity are held.
    template <class T>
    void addData(const T& sample, double time) {
        insert(std::make_shared<T>(sample), time);
    }

    // A copy of the sample nearest `time` (a tie goes to the older one);
    // a default sample and *ok false when the queue holds none of kind T.
    template <class T>
    T getData(double time, bool* ok = nullptr) {
        std::shared_ptr<const SensorData> found = nearest(time);
        const T* typed = dynamic_cast<const T*>(found.get());
        if (ok) *ok = typed != nullptr;
        return typed ? T(*typed) : T();
    }

    void clear();
    size_t size();

private:
    void insert(std::shared_ptr<SensorData> sample, double time);
    std::shared_ptr<const SensorData> nearest(double time);

    std::mutex m_mutex;
    DataList m_list;
};

// 0 when key > entry time, 2 when equal, 1 when earlier.
CompareResult compareSensorTime(double key, const DeviceSensorDataQueue::DataInfo& entry);

// Over a newest-first list: the position of the first entry whose time is not
// later than the key (one of the equal entries for an equal time), or the
// size when every entry is later.  *nonEmpty receives whether the list had entries.
size_t binarySearchInsertPosition(const DeviceSensorDataQueue::DataList& list, double key, bool* nonEmpty,
                                  const std::function<CompareResult(double, const DeviceSensorDataQueue::DataInfo&)>& compare);

// The entry at `index` counted from the newest; null past the end.
const DeviceSensorDataQueue::DataInfo* acessList(const DeviceSensorDataQueue::DataList& list, size_t index);

}  // namespace VQE
