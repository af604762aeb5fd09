#include "tools/nnconvert/testing/TfliteBuilder.h"

#include <algorithm>
#include <cstring>

#include "inference/core/HalfFloat.h"

namespace nnconvert::testing {

namespace {

class Writer {
public:
    std::vector<uint8_t> buf;

    void align(size_t a) {
        while (buf.size() % a) buf.push_back(0);
    }
    void put32(uint32_t v) {
        for (int i = 0; i < 4; ++i) buf.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void put16(uint16_t v) {
        buf.push_back(static_cast<uint8_t>(v));
        buf.push_back(static_cast<uint8_t>(v >> 8));
    }

    size_t write(const FbNode& n) {
        switch (n.kind) {
            case FbNode::kTable: return table(n);
            case FbNode::kTableVector: return tables(n);
            default: return bytes(n);
        }
    }

    size_t table(const FbNode& n) {
        // Inline layout: fields by slot, each aligned to its width.
        std::vector<const FbNode::Field*> fields;
        for (const FbNode::Field& f : n.fields) fields.push_back(&f);
        std::sort(fields.begin(), fields.end(), [](auto a, auto b) { return a->slot < b->slot; });
        int slots = 0;
        std::vector<uint16_t> offsets;
        uint32_t size = 4;
        std::vector<uint32_t> at(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            const uint32_t width = fields[i]->ref ? 4 : static_cast<uint32_t>(fields[i]->scalar.size());
            size = (size + width - 1) / width * width;
            at[i] = size;
            size += width;
            slots = std::max(slots, fields[i]->slot + 1);
        }
        offsets.assign(static_cast<size_t>(slots), 0);
        for (size_t i = 0; i < fields.size(); ++i) offsets[static_cast<size_t>(fields[i]->slot)] = static_cast<uint16_t>(at[i]);
        // vtable, then the table on an 8-byte boundary.
        align(2);
        const size_t vtable = buf.size();
        put16(static_cast<uint16_t>(4 + 2 * slots));
        put16(static_cast<uint16_t>(size));
        for (uint16_t o : offsets) put16(o);
        align(8);
        const size_t pos = buf.size();
        put32(static_cast<uint32_t>(pos - vtable));
        buf.resize(pos + size, 0);
        for (size_t i = 0; i < fields.size(); ++i)
            if (!fields[i]->ref)
                std::memcpy(buf.data() + pos + at[i], fields[i]->scalar.data(), fields[i]->scalar.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i]->ref) continue;
            const size_t child = write(*fields[i]->ref);
            patch32(pos + at[i], static_cast<uint32_t>(child - (pos + at[i])));
        }
        return pos;
    }

    size_t tables(const FbNode& n) {
        align(4);
        const size_t pos = buf.size();
        put32(n.lengthOverride >= 0 ? static_cast<uint32_t>(n.lengthOverride) : static_cast<uint32_t>(n.elements.size()));
        for (size_t i = 0; i < n.elements.size(); ++i) put32(0);
        for (size_t i = 0; i < n.elements.size(); ++i) {
            const size_t child = write(*n.elements[i]);
            const size_t slot = pos + 4 + 4 * i;
            patch32(slot, static_cast<uint32_t>(child - slot));
        }
        return pos;
    }

    size_t bytes(const FbNode& n) {
        align(4);
        while ((buf.size() + 4) % std::max<uint32_t>(n.elemSize, 1)) put32(0);
        const size_t pos = buf.size();
        put32(n.lengthOverride >= 0 ? static_cast<uint32_t>(n.lengthOverride) : n.count);
        buf.insert(buf.end(), n.bytes.begin(), n.bytes.end());
        if (n.nulTerminated) buf.push_back(0);
        return pos;
    }
};

TfliteOptionsTable Options(uint8_t type) { return {type, FbTable()}; }

}  // namespace

FbPtr FbTable() { return std::make_shared<FbNode>(); }

FbPtr FbTables(std::vector<FbPtr> tables) {
    auto n = std::make_shared<FbNode>();
    n->kind = FbNode::kTableVector;
    n->elements = std::move(tables);
    return n;
}

FbPtr FbBytes(const void* data, uint32_t count, uint32_t elemSize) {
    auto n = std::make_shared<FbNode>();
    n->kind = FbNode::kBytes;
    n->count = count;
    n->elemSize = elemSize;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (count) n->bytes.assign(p, p + size_t{count} * elemSize);
    return n;
}

FbPtr FbString(const std::string& s) {
    FbPtr n = FbBytes(s.data(), static_cast<uint32_t>(s.size()), 1);
    n->nulTerminated = true;
    return n;
}

FbPtr FbInts(const std::vector<int32_t>& values) {
    std::vector<uint8_t> b;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return FbBytes(b.data(), static_cast<uint32_t>(values.size()), 4);
}

std::vector<uint8_t> FbFinish(const FbPtr& root, const char* identifier) {
    Writer w;
    w.put32(0);
    for (int i = 0; i < 4; ++i) w.buf.push_back(static_cast<uint8_t>(identifier[i]));
    const size_t pos = w.write(*root);
    w.patch32(0, static_cast<uint32_t>(pos));
    return w.buf;
}

TfliteOptionsTable ConvOptions(int8_t padding, int32_t strideW, int32_t strideH, int8_t activation, int32_t dilationW,
                               int32_t dilationH) {
    TfliteOptionsTable o = Options(1);
    o.table->scalar<int8_t>(0, padding).scalar(1, strideW).scalar(2, strideH).scalar<int8_t>(3, activation);
    o.table->scalar(4, dilationW).scalar(5, dilationH);
    return o;
}

TfliteOptionsTable DepthwiseOptions(int8_t padding, int32_t strideW, int32_t strideH, int32_t multiplier,
                                    int8_t activation) {
    TfliteOptionsTable o = Options(2);
    o.table->scalar<int8_t>(0, padding).scalar(1, strideW).scalar(2, strideH).scalar(3, multiplier);
    o.table->scalar<int8_t>(4, activation);
    return o;
}

TfliteOptionsTable PoolOptions(int8_t padding, int32_t strideW, int32_t strideH, int32_t filterW, int32_t filterH,
                               int8_t activation) {
    TfliteOptionsTable o = Options(5);
    o.table->scalar<int8_t>(0, padding).scalar(1, strideW).scalar(2, strideH).scalar(3, filterW).scalar(4, filterH);
    o.table->scalar<int8_t>(5, activation);
    return o;
}

TfliteOptionsTable ConcatOptions(int32_t axis) {
    TfliteOptionsTable o = Options(10);
    o.table->scalar(0, axis);
    return o;
}

TfliteOptionsTable AddOptions(int8_t activation) {
    TfliteOptionsTable o = Options(11);
    o.table->scalar<int8_t>(0, activation);
    return o;
}

TfliteOptionsTable MulOptions(int8_t activation) {
    TfliteOptionsTable o = Options(21);
    o.table->scalar<int8_t>(0, activation);
    return o;
}

TfliteOptionsTable ResizeOptions(bool alignCorners, bool halfPixelCenters) {
    TfliteOptionsTable o = Options(15);
    o.table->scalar<uint8_t>(2, alignCorners ? 1 : 0).scalar<uint8_t>(3, halfPixelCenters ? 1 : 0);
    return o;
}

TfliteOptionsTable ReshapeOptions(const std::vector<int32_t>& newShape) {
    TfliteOptionsTable o = Options(17);
    o.table->ref(0, FbInts(newShape));
    return o;
}

TfliteOptionsTable TransposeConvOptions(int8_t padding, int32_t strideW, int32_t strideH) {
    TfliteOptionsTable o = Options(49);
    o.table->scalar<int8_t>(0, padding).scalar(1, strideW).scalar(2, strideH);
    return o;
}

int TfliteBuilder::tensor(const std::vector<int32_t>& shape, int8_t type, const std::string& name,
                          const std::vector<uint8_t>& data) {
    Tensor t;
    t.shape = shape;
    t.type = type;
    t.name = name;
    if (!data.empty()) {
        t.buffer = static_cast<uint32_t>(buffers_.size());
        buffers_.push_back(data);
    }
    tensors_.push_back(t);
    return static_cast<int>(tensors_.size() - 1);
}

int TfliteBuilder::floats(const std::vector<int32_t>& shape, const std::string& name,
                          const std::vector<float>& values) {
    std::vector<uint8_t> b(values.size() * 4);
    if (!values.empty()) std::memcpy(b.data(), values.data(), b.size());
    return tensor(shape, 0, name, b);
}

int TfliteBuilder::halves(const std::vector<int32_t>& shape, const std::string& name,
                          const std::vector<float>& values) {
    std::vector<uint8_t> b;
    for (float v : values) {
        const uint16_t h = brevalto::floatCompress(v);
        b.push_back(static_cast<uint8_t>(h));
        b.push_back(static_cast<uint8_t>(h >> 8));
    }
    return tensor(shape, 1, name, b);
}

int TfliteBuilder::ints(const std::vector<int32_t>& shape, const std::string& name,
                        const std::vector<int32_t>& values) {
    std::vector<uint8_t> b(values.size() * 4);
    if (!values.empty()) std::memcpy(b.data(), values.data(), b.size());
    return tensor(shape, 2, name, b);
}

void TfliteBuilder::op(int32_t code, const std::vector<int32_t>& inputs, const std::vector<int32_t>& outputs,
                       const TfliteOptionsTable& options, const std::string& customName,
                       const std::vector<uint8_t>& customOptions) {
    Op o;
    size_t k = 0;
    while (k < codes_.size() && !(codes_[k].code == code && codes_[k].custom == customName)) ++k;
    if (k == codes_.size()) codes_.push_back({code, customName});
    o.opcode = static_cast<uint32_t>(k);
    o.inputs = inputs;
    o.outputs = outputs;
    o.options = options;
    o.customOptions = customOptions;
    ops_.push_back(o);
}

std::vector<uint8_t> TfliteBuilder::build() const {
    if (!external_) return buildWithOffsets({});
    // The offsets' width does not depend on their values: lay out once to
    // learn where the flat buffer ends, then again with the real offsets.
    std::vector<uint64_t> offsets(buffers_.size(), 0);
    std::vector<uint8_t> bytes = buildWithOffsets(offsets);
    uint64_t at = (bytes.size() + 15) / 16 * 16;
    for (size_t i = 0; i < buffers_.size(); ++i) {
        offsets[i] = buffers_[i].empty() ? 0 : at + static_cast<uint64_t>(externalShift_);
        at += buffers_[i].size();
    }
    bytes = buildWithOffsets(offsets);
    bytes.resize((bytes.size() + 15) / 16 * 16, 0);
    for (const std::vector<uint8_t>& b : buffers_) bytes.insert(bytes.end(), b.begin(), b.end());
    return bytes;
}

std::vector<uint8_t> TfliteBuilder::buildWithOffsets(const std::vector<uint64_t>& offsets) const {
    std::vector<FbPtr> codes, buffers, tensors, ops;
    for (const Code& c : codes_) {
        FbPtr t = FbTable();
        t->scalar<int8_t>(0, static_cast<int8_t>(std::min(c.code, 127))).scalar<int32_t>(2, 1).scalar(3, c.code);
        if (!c.custom.empty()) t->ref(1, FbString(c.custom));
        codes.push_back(t);
    }
    for (size_t i = 0; i < buffers_.size(); ++i) {
        const std::vector<uint8_t>& b = buffers_[i];
        FbPtr t = FbTable();
        if (!b.empty() && offsets.empty()) t->ref(0, FbBytes(b.data(), static_cast<uint32_t>(b.size()), 1));
        if (!b.empty() && !offsets.empty()) t->scalar<uint64_t>(1, offsets[i]).scalar<uint64_t>(2, b.size());
        buffers.push_back(t);
    }
    for (const Tensor& s : tensors_) {
        FbPtr t = FbTable();
        FbPtr shape = FbInts(s.shape);
        shape->lengthOverride = s.shapeLength;
        t->ref(0, shape).scalar<int8_t>(1, s.type);
        t->scalar<uint32_t>(2, s.bufferOverride >= 0 ? static_cast<uint32_t>(s.bufferOverride) : s.buffer);
        t->ref(3, FbString(s.name));
        tensors.push_back(t);
    }
    for (const Op& o : ops_) {
        FbPtr t = FbTable();
        t->scalar<uint32_t>(0, o.opcodeOverride >= 0 ? static_cast<uint32_t>(o.opcodeOverride) : o.opcode);
        t->ref(1, FbInts(o.inputs)).ref(2, FbInts(o.outputs));
        if (o.options.table) t->scalar<uint8_t>(3, o.options.type).ref(4, o.options.table);
        if (!o.customOptions.empty())
            t->ref(5, FbBytes(o.customOptions.data(), static_cast<uint32_t>(o.customOptions.size()), 1));
        ops.push_back(t);
    }
    FbPtr subgraph = FbTable();
    subgraph->ref(0, FbTables(tensors)).ref(1, FbInts(inputs_)).ref(2, FbInts(outputs_)).ref(3, FbTables(ops));
    subgraph->ref(4, FbString("main"));
    FbPtr model = FbTable();
    model->scalar<uint32_t>(0, 3).ref(1, FbTables(codes)).ref(2, FbTables({subgraph}));
    model->ref(3, FbString("test model")).ref(4, FbTables(buffers));
    return FbFinish(model, "TFL3");
}

}  // namespace nnconvert::testing
