#pragma once
// A minimal FlatBuffer writer and, over it, a writer of small TFLite model
// files for tests.  It writes what the tests ask for, faults included (an
// index out of range, a buffer of the wrong size, a vector length past the
// end), so the reader's checks can be exercised.
//
// Layout: every object is written after the object that refers to it, so
// all offsets point forward; each table's vtable sits right before it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nnconvert::testing {

struct FbNode;
using FbPtr = std::shared_ptr<FbNode>;

struct FbNode {
    enum Kind { kTable, kTableVector, kBytes } kind = kTable;
    struct Field {
        int slot = 0;
        std::vector<uint8_t> scalar;  // inline bytes of a scalar field
        FbPtr ref;                    // or the object an offset field points to
    };
    std::vector<Field> fields;      // kTable
    std::vector<FbPtr> elements;    // kTableVector
    std::vector<uint8_t> bytes;     // kBytes: the elements' bytes
    uint32_t count = 0;             // kBytes: element count
    uint32_t elemSize = 1;
    bool nulTerminated = false;     // strings
    int64_t lengthOverride = -1;    // writes this length instead of the real one

    template <class T>
    FbNode& scalar(int slot, T value) {
        Field f;
        f.slot = slot;
        f.scalar.resize(sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i) f.scalar[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        fields.push_back(std::move(f));
        return *this;
    }
    FbNode& ref(int slot, FbPtr node) {
        Field f;
        f.slot = slot;
        f.ref = std::move(node);
        fields.push_back(std::move(f));
        return *this;
    }
};

FbPtr FbTable();
FbPtr FbTables(std::vector<FbPtr> tables);
FbPtr FbBytes(const void* data, uint32_t count, uint32_t elemSize);
FbPtr FbString(const std::string& s);
FbPtr FbInts(const std::vector<int32_t>& values);
// The finished buffer: root offset, 4-character identifier, objects.
std::vector<uint8_t> FbFinish(const FbPtr& root, const char* identifier);

// Options tables of the mapped operators (union type, table).
struct TfliteOptionsTable {
    uint8_t type = 0;
    FbPtr table;
};
TfliteOptionsTable ConvOptions(int8_t padding, int32_t strideW, int32_t strideH, int8_t activation = 0,
                               int32_t dilationW = 1, int32_t dilationH = 1);
TfliteOptionsTable DepthwiseOptions(int8_t padding, int32_t strideW, int32_t strideH, int32_t multiplier = 1,
                                    int8_t activation = 0);
TfliteOptionsTable PoolOptions(int8_t padding, int32_t strideW, int32_t strideH, int32_t filterW, int32_t filterH,
                               int8_t activation = 0);
TfliteOptionsTable ConcatOptions(int32_t axis);
TfliteOptionsTable AddOptions(int8_t activation = 0);
TfliteOptionsTable MulOptions(int8_t activation = 0);
TfliteOptionsTable ResizeOptions(bool alignCorners, bool halfPixelCenters);
TfliteOptionsTable ReshapeOptions(const std::vector<int32_t>& newShape);
TfliteOptionsTable TransposeConvOptions(int8_t padding, int32_t strideW, int32_t strideH);

class TfliteBuilder {
public:
    // A tensor computed at run time, or constant when data is given (its own buffer).
    int tensor(const std::vector<int32_t>& shape, int8_t type, const std::string& name,
               const std::vector<uint8_t>& data = {});
    int floats(const std::vector<int32_t>& shape, const std::string& name, const std::vector<float>& values);
    int halves(const std::vector<int32_t>& shape, const std::string& name, const std::vector<float>& values);
    int ints(const std::vector<int32_t>& shape, const std::string& name, const std::vector<int32_t>& values);
    int activation(const std::vector<int32_t>& shape, const std::string& name) { return tensor(shape, 0, name); }

    // Operator codes are shared by built-in code and custom name.
    void op(int32_t code, const std::vector<int32_t>& inputs, const std::vector<int32_t>& outputs,
            const TfliteOptionsTable& options = {}, const std::string& customName = "",
            const std::vector<uint8_t>& customOptions = {});
    void inputs(const std::vector<int32_t>& list) { inputs_ = list; }
    void outputs(const std::vector<int32_t>& list) { outputs_ = list; }

    // Faults.
    void setOpcodeIndex(size_t op, uint32_t index) { ops_.at(op).opcodeOverride = static_cast<int64_t>(index); }
    void setTensorBuffer(size_t tensor, uint32_t buffer) { tensors_.at(tensor).bufferOverride = buffer; }
    void setShapeLength(size_t tensor, int64_t length) { tensors_.at(tensor).shapeLength = length; }

    // Constant data after the flat buffer, located by the buffers' offset
    // and size fields (as large models store it); shift moves every offset.
    void externalData(bool on, int64_t shift = 0) {
        external_ = on;
        externalShift_ = shift;
    }

    std::vector<uint8_t> build() const;

private:
    struct Tensor {
        std::vector<int32_t> shape;
        int8_t type = 0;
        std::string name;
        uint32_t buffer = 0;
        int64_t bufferOverride = -1;
        int64_t shapeLength = -1;
    };
    struct Op {
        uint32_t opcode = 0;
        int64_t opcodeOverride = -1;
        std::vector<int32_t> inputs, outputs;
        TfliteOptionsTable options;
        std::vector<uint8_t> customOptions;
    };
    struct Code {
        int32_t code;
        std::string custom;
    };
    std::vector<Tensor> tensors_;
    std::vector<std::vector<uint8_t>> buffers_{std::vector<uint8_t>()};  // buffer 0 is empty
    std::vector<Op> ops_;
    std::vector<Code> codes_;
    std::vector<int32_t> inputs_, outputs_;
    bool external_ = false;
    int64_t externalShift_ = 0;

    std::vector<uint8_t> buildWithOffsets(const std::vector<uint64_t>& offsets) const;
};

}  // namespace nnconvert::testing
