/*
 * Creates the child handles of a value from its type: base class parts, fields, the target of a
 * pointer, and methods. The functions that add children take the parent and a typed path, add
 * nothing when the path is null or its type no longer resolves, and otherwise hand new handles to
 * parent->addChild. Fields first go through a choice of handle class, so that a container or
 * register member gets its special root; index elements make a similar choice for containers
 * alone.
 */
#include "systemc/code/CodeChildren.h"

#include <cctype>
#include <cstring>

#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"
#include "systemc/containers/StlContainers.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using types::LambdaAndType;
using types::TypePointer;

namespace {

// The path's type when it still resolves, else the null handle.
TypePointer liveType(const LambdaAndType* path) {
    if (path == nullptr) return TypePointer();
    TypePointer type = path->getTypePointer();
    type.update();
    return type;
}

// Whether a method name is an operator: "operator" followed by neither a
// letter, a digit nor "_" (the end of the name included).
bool isOperator(const String& name) {
    if (name.isNull() || std::strncmp(name.c_str(), "operator", 8) != 0) return false;
    // Eight equal characters mean that index 8 is at worst the terminating zero. The cast is
    // needed because isalnum is undefined for negative char values.
    const unsigned char next = static_cast<unsigned char>(name.c_str()[8]);
    // So operator+ and operator() count as operators, while operators and operator_id are ordinary
    // names.
    return !(std::isalnum(next) || next == '_');
}

// Walks the class hierarchy of the parent's value, taking the methods of
// each class part (file comment).
class MethodChildrenVisitor : public LambdaAndType::ClassHierarchyVisitor {
  public:
    explicit MethodChildrenVisitor(const Handle* parent) : parent(parent) {}
    using LambdaAndType::ClassHierarchyVisitor::preVisit;
    void preVisit(const LambdaAndType* part) override {
        if (part == nullptr) return;
        const TypePointer& type = part->getTypePointer();
        if (Handle::isInternalSystemCType(type.getTypeTemplateName())) {
            descend = false;
            return;
        }
        for (TypePointer::MethodIterator m = type.getMethodIterator(); !m.atEnd(); ++m) {
            if (m.isMethodStatic() || m.isMethodConstructor() || m.isMethodDestructor()) continue;
            if (isOperator(m.getMethodName())) continue;
            if (m.isMethodVirtual()) {
                // A virtual method is listed once per walk: when a base and a derived class both
                // have run() with the same signature, the part visited first adds it and the
                // second insert fails. Non-virtual methods skip this test, so equal signatures in
                // two classes give two children.
                String signature = m.getMethodSignature();
                std::string key = signature.isNull() ? "" : signature.c_str();
                if (!signatures.insert(key).second) continue;
            }
            parent->addChild(new MethodHandle(parent, part, types::MethodPointer(type, m)));
        }
    }

  private:
    const Handle* parent;
    std::set<std::string> signatures;
};

}  // namespace

void CodeChildren::createBaseClassChildren(const Handle* parent, const LambdaAndType* path) {
    TypePointer type = liveType(path);
    if (type.isNull()) return;
    // Only immediate bases are listed; a base of a base gets no child here.
    for (TypePointer::BaseClassIterator base = type.getBaseClassIterator(); !base.atEnd(); ++base) {
        ConstObjRef<LambdaAndType> part(path->accessImmediateBase(base));
        if (!part) continue;
        String tag = base.getBaseClassTypePointer().getCompoundTypeTag();
        parent->addChild(new BaseClassHandle(parent, part, tag));
    }
}

void CodeChildren::createFieldChildren(const Handle* parent, const LambdaAndType* path,
                                       const std::set<std::string>& excluded) {
    TypePointer type = liveType(path);
    if (type.isNull() || !type.isCompoundTypePointer()) return;
    for (TypePointer::FieldIterator field = type.getFieldIterator(); !field.atEnd(); ++field) {
        if (field.isFieldStatic()) continue;
        String name = field.getFieldName();
        // Unnamed members are left out, and so is the compiler's hidden virtual table pointer,
        // whose name starts with _vptr.
        if (name.isNull() || std::strncmp(name.c_str(), "_vptr.", 6) == 0) continue;
        std::string key = name.c_str();
        // An array field is excluded by its first element: for int a[4] the key is a[0], so an
        // entry a does not hide it. The handle still gets the plain name.
        if (field.getFieldTypePointer().isArrayTypePointer()) key += "[0]";
        if (excluded.count(key) != 0) continue;
        ConstObjRef<LambdaAndType> member(path->accessField(field));
        if (!member) continue;
        parent->addChild(createAppropriateFieldHandle(parent, name, member));
    }
}

void CodeChildren::createDerefChild(const Handle* parent, const LambdaAndType* path) {
    TypePointer type = liveType(path);
    if (type.isNull() || !type.isAddressTypePointer()) return;
    ConstObjRef<LambdaAndType> target(path->accessAddressed());
    if (!target) return;
    parent->addChild(new DerefHandle(parent, target));
}

void CodeChildren::createMethodChildren(const Handle* parent, const LambdaAndType* path) {
    // This test also covers a null path, which the traversal below would dereference.
    if (liveType(path).isNull()) return;
    MethodChildrenVisitor visitor(parent);
    path->traverseClassHierarchy(visitor);
}

const Handle* CodeChildren::createAppropriateFieldHandle(const Handle* parent, const String& name,
                                                         const LambdaAndType* path) {
    StlContainers::Kind kind = StlContainers::classify(path);
    // Containers are tested before registers, so a path that passes both tests becomes a container
    // root.
    if (kind != StlContainers::None)
        return StlContainers::makeRoot<FieldHandle>(kind, parent, name, 0, path);
    if (MbRegisterHandleBase::isRegisterType(liveType(path)))
        return new MbRegisterHandle<FieldHandle>(path, parent, name, path);
    return new FieldHandle(parent, name, path);
}

const Handle* CodeChildren::createAppropriateIndexHandle(const Handle* parent, unsigned long index,
                                                         const LambdaAndType* path) {
    // A register or TLM FIFO element stays a plain element.
    if (const Handle* root = StlContainers::makeRoot<IndexHandle>(StlContainers::classify(path),
                                                                  parent, String(), index, path))
        return root;
    // Reached only when makeRoot gives null, so the kind needs no test of its own as it does for
    // fields.
    return new IndexHandle(parent, index, path);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
