#pragma once
// Creators by name, shared by the layout-filter and layout-parser factories.
// Registration and creation may come from several engine threads.

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace VQE {

template <class T>
class MixRegistry {
public:
    using Creator = std::function<T*()>;

    void add(const std::string& name, Creator creator) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_creators[name] = std::move(creator);
    }
    // A new object, or null for an unregistered name.
    T* create(const std::string& name) {
        Creator creator;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_creators.find(name);
            if (it == m_creators.end() || !it->second) return nullptr;
            creator = it->second;
        }
        return creator();
    }

private:
    std::mutex m_mutex;
    std::map<std::string, Creator> m_creators;
};

}  // namespace VQE
