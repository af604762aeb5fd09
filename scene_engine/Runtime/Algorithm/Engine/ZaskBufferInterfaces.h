#pragma once
// The buffer wrappers of the result store: one per result type, made by the
// first getter call of the type after a clear and cached until the next.  A
// wrapper keeps one view per record of each list of its buffer (and one view
// per single record); bringing it in line with a new buffer resizes the lists
// (views past the end are released, new places get new views) and re-points
// every view, so a view stays the same object for its index while the wrapper
// lives.  A buffer of another class than the type's reads as absent.

#include <atomic>
#include <cstddef>
#include <vector>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "foundation/Thread/SharePtr.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Engine/ZaskBaseInterface.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"

namespace LustrinEngine {

// Brings a view list in line with a record list.
template <class View, class Record>
void syncViews(std::vector<SharePtr<Object>>& views, const std::vector<SharePtr<Record>>& records) {
    views.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (!views[i]) views[i] = SharePtr<Object>(new View());
        static_cast<View*>(views[i].get())->setRecord(records[i].get());
    }
}

template <class View, class Record>
void syncView(SharePtr<Object>& view, Record* record) {
    if (!view) view = SharePtr<Object>(new View());
    static_cast<View*>(view.get())->setRecord(record);
}

template <class View>
View* viewAt(const std::vector<SharePtr<Object>>& views, int index) {
    if (index < 0 || static_cast<size_t>(index) >= views.size()) return nullptr;
    return static_cast<View*>(views[static_cast<size_t>(index)].get());
}

// Logs once per wrapper class that a type held a buffer of another class.
void logWrongBufferClass(const char* wrapper, std::atomic<bool>& logged);

// The shared part of every wrapper: the checked buffer pointer.
template <class Buffer>
class TypedBufferInterface : public ZaskBaseInterface {
public:
    void setRawBuffer(Zask::ZaskBuffer* buffer) override {
        m_raw = dynamic_cast<Buffer*>(buffer);
        if (buffer && !m_raw) logWrongBufferClass(typeid(Buffer).name(), s_logged);
        setRawInfo();
    }
    Buffer* raw() const { return m_raw; }

protected:
    ~TypedBufferInterface() override = default;

private:
    Buffer* m_raw = nullptr;
    static std::atomic<bool> s_logged;
};
template <class Buffer>
std::atomic<bool> TypedBufferInterface<Buffer>::s_logged{false};

// One view list over one record list of the buffer.
template <class Buffer, class View, class Record, std::vector<SharePtr<Record>> Buffer::*List>
class ListBufferInterface : public TypedBufferInterface<Buffer> {
public:
    void setRawInfo() override {
        if (Buffer* b = this->raw()) {
            syncViews<View>(this->views(), b->*List);
        } else {
            this->views().clear();
        }
    }
    View* at(int index) const { return viewAt<View>(const_cast<ListBufferInterface*>(this)->views(), index); }

protected:
    ~ListBufferInterface() override = default;
};

// One view over the buffer's single record (null when the record is).
template <class Buffer, class View, class Record, SharePtr<Record> Buffer::*One>
class SingleBufferInterface : public TypedBufferInterface<Buffer> {
public:
    void setRawInfo() override {
        Buffer* b = this->raw();
        Record* record = b ? (b->*One).get() : nullptr;
        if (record || m_view) syncView<View>(m_view, record);
    }
    View* view() const {
        auto* view = static_cast<View*>(m_view.get());
        return view && view->record() ? view : nullptr;
    }

protected:
    ~SingleBufferInterface() override = default;

private:
    SharePtr<Object> m_view;
};

// A view list and a single view (list first, unless `singleFirst`).
template <class Buffer, class ListView, class ListRecord, std::vector<SharePtr<ListRecord>> Buffer::*List,
          class OneView, class OneRecord, SharePtr<OneRecord> Buffer::*One, bool singleFirst = false,
          bool alwaysSingle = false>
class ListAndOneBufferInterface : public TypedBufferInterface<Buffer> {
public:
    void setRawInfo() override {
        Buffer* b = this->raw();
        OneRecord* record = b ? (b->*One).get() : nullptr;
        if (singleFirst && (record || m_view || alwaysSingle)) syncView<OneView>(m_view, record);
        if (b) {
            syncViews<ListView>(this->views(), b->*List);
        } else {
            this->views().clear();
        }
        if (!singleFirst && (record || m_view || alwaysSingle)) syncView<OneView>(m_view, record);
    }
    ListView* at(int index) const {
        return viewAt<ListView>(const_cast<ListAndOneBufferInterface*>(this)->views(), index);
    }
    OneView* view() const {
        auto* view = static_cast<OneView*>(m_view.get());
        return view && view->record() ? view : nullptr;
    }
    // The single view also without a record (made only when `alwaysSingle`).
    OneView* anyView() const { return static_cast<OneView*>(m_view.get()); }

protected:
    ~ListAndOneBufferInterface() override = default;

private:
    SharePtr<Object> m_view;
};

template <class Wrapper>
inline Wrapper* LEAlgorithmResult::wrapperOf(int type) const {
    auto found = m_results.find(type);
    if (found == m_results.end() || !found->second) return nullptr;
    SharePtr<ZaskBaseInterface>& slot = m_wrappers[type];
    auto* wrapper = dynamic_cast<Wrapper*>(slot.get());
    if (!wrapper) {
        wrapper = new Wrapper();
        slot = SharePtr<ZaskBaseInterface>(wrapper);
    }
    wrapper->setRawBuffer(found->second.get());
    return wrapper->raw() ? wrapper : nullptr;
}


template <class Wrapper>
auto listView(Wrapper* wrapper, int index) -> decltype(wrapper->at(index)) {
    return wrapper ? wrapper->at(index) : nullptr;
}

template <class Wrapper>
auto singleView(Wrapper* wrapper) -> decltype(wrapper->view()) {
    return wrapper ? wrapper->view() : nullptr;
}

template <class Buffer, class List>
int countOf(const LEAlgorithmResult& result, int type, List Buffer::*list) {
    const auto* buffer = dynamic_cast<const Buffer*>(result.getResult(type));
    return buffer ? static_cast<int>((buffer->*list).size()) : 0;
}

// The face result's six lists.
class FaceBufferInterface : public TypedBufferInterface<Zask::FaceBuffer> {
public:
    enum Slot { BASE, EXTRA, MOUTH, TEETH, FACE_MASK, OCCLUSION, SLOT_COUNT };
    void setRawInfo() override;
    const std::vector<SharePtr<Object>>& list(Slot slot) const { return m_lists[slot]; }

protected:
    ~FaceBufferInterface() override;

private:
    std::vector<SharePtr<Object>> m_lists[SLOT_COUNT];
};

}  // namespace LustrinEngine
