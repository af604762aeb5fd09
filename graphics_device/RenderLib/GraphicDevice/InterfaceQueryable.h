#pragma once
// Interface query of a back-end class: id 0 gives its RendererDeviceImpl part,
// 1 its ComputerDeviceImpl part, 2 its Computelib part; an absent part or any
// other id gives null.  The parts are non-virtual bases of the back end, so
// their offsets are fixed per class; they are measured on first use (thread
// safe) and reused for every object of the class.

#include <cstddef>
#include <type_traits>

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"

namespace LustrinEngine {

template <class Device>
class InterfaceQueryable {
public:
    static constexpr unsigned long kInterfaceCount = 3;

    static void* castById(Device* object, unsigned long id) {
        if (!object || id >= kInterfaceCount) return nullptr;
        static const Table table = measure(object);
        if (!table.present[id]) return nullptr;
        return reinterpret_cast<char*>(object) + table.offset[id];
    }

private:
    struct Table {
        bool present[kInterfaceCount];
        std::ptrdiff_t offset[kInterfaceCount];
    };

    template <class Part>
    static void fill(Table& table, unsigned long id, Device* object) {
        if constexpr (std::is_base_of<Part, Device>::value) {
            table.present[id] = true;
            table.offset[id] = reinterpret_cast<char*>(static_cast<Part*>(object)) - reinterpret_cast<char*>(object);
        } else {
            table.present[id] = false;
            table.offset[id] = 0;
        }
    }

    static Table measure(Device* object) {
        Table table{};
        fill<RendererDeviceImpl>(table, 0, object);
        fill<ComputerDeviceImpl>(table, 1, object);
        fill<Computelib>(table, 2, object);
        return table;
    }
};

}  // namespace LustrinEngine
