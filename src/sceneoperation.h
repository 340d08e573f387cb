// What the four operation classes (DynaGeo, ExtractedGeo, SweepGeo, AlignedGeo) share:
// the factory, the switch between applying and reverting, the commit, the error message
// box and the rules of their records. Each class derives from mudbox::Operation alone and
// calls these from its own overrides.
#pragma once

#include <mudbox/mudbox.h>

#include <QString>

// The error message box of the plug-in: type 3, titled "Quorvex Error".
inline void showError(const QString& text) {
    mudbox::Kernel()->Interface()->MessageBox(3, QStringLiteral("Quorvex Error"), text, 0, 0);
}

// The class factory: one initialised instance for 0 or 1, otherwise an array of count
// instances, each built and then initialised once; the first is returned.
template <class Op>
mudbox::Node* createOperationInstances(unsigned int count) {
    if (count <= 1) {
        Op* op = new Op;
        op->Initialize();
        return op;
    }
    Op* ops = new Op[count];
    for (unsigned int i = 0; i < count; ++i) ops[i].Initialize();
    return ops;
}

// Execution states of an operation.
enum ExecState : int { NeverExecuted = 0, Applied = 1, Reverted = 2 };

// Applies (never executed or reverted), or reverts (applied); any other state is left as
// it is. Always redraws the viewport and refreshes the interface once, and succeeds.
template <class Apply, class Revert>
bool executeOrInvert(int& execState, Apply apply, Revert revert) {
    if (execState == NeverExecuted || execState == Reverted) {
        apply();
        execState = Applied;
    } else if (execState == Applied) {
        revert();
        execState = Reverted;
    }
    mudbox::Kernel()->ViewPort()->Redraw(0, 0.0f, 0.0f, 0.0f, 0.0f);
    mudbox::Kernel()->Interface()->RefreshUI();
    return true;
}

// Hands a filled operation to the kernel, which executes it once before returning.
inline void commitOperation(mudbox::Operation* op) { mudbox::Kernel()->DoOperation(op, false, false); }

// Record fields. Each asks the stream for its direction anew, then writes or reads one field.
namespace record {

// A plain field as its bytes lie in memory (a 32-bit integer: 4 bytes, a flag: 1 byte,
// a vector: x, y, z as 4-byte floats).
template <typename T>
void transfer(mudbox::Stream& stream, T& value) {
    if (stream.IsStoring())
        stream.Write(&value, sizeof(T));
    else
        stream.Read(&value, sizeof(T));
}

// A flag is one byte, 0 or 1. It is read through a byte, so a record holding any other
// value gives a set flag rather than a bool that holds neither.
inline void transfer(mudbox::Stream& stream, bool& flag) {
    unsigned char byte = flag ? 1 : 0;
    if (stream.IsStoring()) {
        stream.Write(&byte, 1);
    } else {
        stream.Read(&byte, 1);
        flag = byte != 0;
    }
}

// A geometry reference: the node is written (or null); what reads back is used only when
// it is a geometry.
inline void transferGeometry(mudbox::Stream& stream, mudbox::Geometry*& geometry) {
    if (stream.IsStoring())
        stream.WriteNodeReference(geometry);
    else
        geometry = mudbox::node_cast<mudbox::Geometry>(stream.ReadNodeReference());
}

// A host array: its own record (count, elements, then the block note).
template <typename T>
void transferStore(mudbox::Stream& stream, mudbox::Store<T>& store) {
    store.Serialize(stream);
}

}  // namespace record

// Declares the members that every operation class has in the same form: the overrides of
// the host's Serialize, RuntimeClass and ExecuteAndInvert, StaticClass, the factory and
// the class descriptor.
#define QUORVEX_OPERATION_DECLARATIONS                                 \
public:                                                                \
    void Serialize(mudbox::Stream& stream) override;                   \
    const mudbox::ClassDesc* RuntimeClass() const override;            \
    bool ExecuteAndInvert() override;                                  \
    static const mudbox::ClassDesc* StaticClass();                     \
    static mudbox::Node* CreateInstances(unsigned int count);          \
    static mudbox::ClassDesc s_cMyClass;

// Defines the members that every operation class has in the same form: its class
// descriptor, registered under the class name while the library is loaded, StaticClass,
// RuntimeClass, the factory and ExecuteAndInvert (over the class's doIt and undoIt).
#define QUORVEX_OPERATION_FRAME(Class)                                                                   \
    mudbox::ClassDesc Class::s_cMyClass(mudbox::Operation::StaticClass(), mudbox::Operation::StaticClass(), \
                                        QStringLiteral(#Class), QStringLiteral(#Class), &Class::CreateInstances, \
                                        0, 0);                                                            \
    const mudbox::ClassDesc* Class::StaticClass() { return &s_cMyClass; }                                \
    const mudbox::ClassDesc* Class::RuntimeClass() const { return &s_cMyClass; }                         \
    mudbox::Node* Class::CreateInstances(unsigned int count) { return createOperationInstances<Class>(count); } \
    bool Class::ExecuteAndInvert() {                                                                      \
        return executeOrInvert(execState, [this] { doIt(); }, [this] { undoIt(); });                      \
    }

// The operations that bring one new geometry into the scene (ExtractedGeo, SweepGeo)
// share their entry, their record and their two steps.
namespace singleresult {

// Refuses a missing geometry with its message; otherwise stores it and commits.
template <class Op>
void addToScene(Op& op, mudbox::Geometry* geometry) {
    if (!geometry) {
        showError(QStringLiteral("A target geometry must be provided."));
        return;
    }
    op.targetGeometry = geometry;
    op.execState = NeverExecuted;
    commitOperation(&op);
}

// The record: the geometry reference, then the 4-byte state.
template <class Op>
void serialize(Op& op, mudbox::Stream& stream) {
    record::transferGeometry(stream, op.targetGeometry);
    record::transfer(stream, op.execState);
}

// Adds the geometry, puts its pivot at its world-space centre and makes it active.
void apply(mudbox::Geometry* geometry);
// Takes it out of the scene again; it stays valid for the next apply.
void revert(mudbox::Geometry* geometry);

}  // namespace singleresult
