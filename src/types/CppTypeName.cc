// The C++ names of types (see CppTypeName.h).
#include "types/CppTypeName.h"

#include <cxxabi.h>

#include <cstdlib>

#include "types/TypeVisitors.h"

namespace _jyx_telva_v2 {
namespace types {

namespace {

using namespace ondisk;

std::string demangledTypeName(const char* mangled) {
    if (mangled == nullptr || *mangled == 0) return "";
    int status = -1;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && text != nullptr ? text : "";
    std::free(text);
    return name;
}

bool hasWordFirst(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// What gdb's parser cannot read unquoted in a type's name.
const char kAnonymousNamespace[] = "(anonymous namespace)";

class CppNameVisitor : public TypeVisitor {
  public:
    // `quoted`: the names of debuggerTypeName.
    explicit CppNameVisitor(bool quoted) : quoted(quoted) {}

    void visitType(Type* type) override;
    void visitIllegalType(Type* type) override;
    void visitVoidType(Type* type) override;
    void visitTypedefType(ReferringType* type) override;
    void visitConstType(ReferringType* type) override;
    void visitVolatileType(ReferringType* type) override;
    void visitPointerType(ReferringType* type) override;
    void visitReferenceType(ReferringType* type) override;
    void visitBuiltinType(BuiltinType* type) override;
    void visitArrayType(ArrayType* type) override;
    void visitEnumType(EnumType* type) override;
    void visitCompoundType(CompoundType* type) override;

    // The name; empty when it cannot be told.
    std::string name;
    // Set by an array: its name ends with its bounds.
    bool array = false;

  private:
    // The name a fresh visitor finds for the referenced type ("" when it
    // does not resolve), and whether it is an array's.
    std::string nameOf(const TypeReference& reference, bool* array = nullptr) const;
    // A class's or enum's name: its stored name demangled, else `tag`.
    void named(const Type* type, const char* tag);
    // `own` as the name of a class, enum or typedef: quoted when `quoted`
    // and it holds an anonymous namespace.
    std::string spelt(const std::string& own) const;

    const bool quoted;
    // "const T", once; "T const" after a pointer.
    void qualified(ReferringType* type, const char* qualifier);
    // "T *", "T **", "T &".
    void declarator(ReferringType* type, const char* symbol);
};

std::string CppNameVisitor::nameOf(const TypeReference& reference, bool* array) const {
    CppNameVisitor fresh(quoted);
    fresh.visitReferenced(reference);
    if (array != nullptr) *array = fresh.array;
    return fresh.name;
}

void CppNameVisitor::visitType(Type* type) {
    const String visible = type->getVisibleName();
    name = visible.isNull() ? "" : visible.c_str();
}
void CppNameVisitor::visitIllegalType(Type*) { name = ""; }
void CppNameVisitor::visitVoidType(Type*) { name = "void"; }
void CppNameVisitor::visitTypedefType(ReferringType* type) {
    const char* own = TypedefSupport::getActualName(type->getName());
    if (own != nullptr && *own != 0) {
        name = spelt(own);
        return;
    }
    visitReferenced(type->target);
}
void CppNameVisitor::visitConstType(ReferringType* type) { qualified(type, "const"); }
void CppNameVisitor::visitVolatileType(ReferringType* type) { qualified(type, "volatile"); }
void CppNameVisitor::visitPointerType(ReferringType* type) { declarator(type, "*"); }
void CppNameVisitor::visitReferenceType(ReferringType* type) { declarator(type, "&"); }
void CppNameVisitor::visitBuiltinType(BuiltinType* type) {
    const char* visible = BuiltinType::getVisibleNameFromPhysicalName(type);
    name = visible == nullptr ? "" : visible;
}
void CppNameVisitor::visitArrayType(ArrayType* type) {
    bool inner = false;
    const std::string element = nameOf(type->target, &inner);
    if (element.empty() || type->high < type->low) {
        name = "";
        return;
    }
    const std::string bounds = "[" + std::to_string(type->high - type->low + 1) + "]";
    // The element's own bounds follow this array's: int [2][3].
    if (inner) {
        const size_t first = element.find(" [");
        name = element.substr(0, first) + " " + bounds + element.substr(first + 1);
    } else {
        name = element + " " + bounds;
    }
    array = true;
}
void CppNameVisitor::visitEnumType(EnumType* type) { named(type, type->getTag()); }
void CppNameVisitor::visitCompoundType(CompoundType* type) { named(type, type->getTag()); }

void CppNameVisitor::named(const Type* type, const char* tag) {
    name = demangledTypeName(type->getName());
    if (name.empty() && tag != nullptr) name = tag;
    name = spelt(name);
}

std::string CppNameVisitor::spelt(const std::string& own) const {
    if (!quoted || own.find(kAnonymousNamespace) == std::string::npos) return own;
    return "'" + own + "'";
}

void CppNameVisitor::qualified(ReferringType* type, const char* qualifier) {
    const std::string target = nameOf(type->target, &array);
    if (target.empty()) {
        name = "";
        return;
    }
    const std::string word = std::string(qualifier) + " ";
    if (target.back() == '*' || target.back() == '&') {
        name = target + " " + qualifier;
    } else if (hasWordFirst(target, word)) {
        // An array of qualified elements, qualified again.
        name = target;
    } else {
        name = word + target;
    }
}

void CppNameVisitor::declarator(ReferringType* type, const char* symbol) {
    bool targetArray = false;
    const std::string target = nameOf(type->target, &targetArray);
    if (target.empty() || targetArray) {
        // A pointer to an array: its visible name.
        visitType(type);
        return;
    }
    name = target + (target.back() == '*' ? "" : " ") + symbol;
}

}  // namespace

namespace {

std::string nameOf(const TypePointer& type, bool quoted) {
    TypePointer::WithCorrectTypesData bind(type);
    Type* record = const_cast<Type*>(type.getRecord());
    if (!bind || record == nullptr) return "";
    impl::VisitScope scope;
    CppNameVisitor visitor(quoted);
    record->dispatch(visitor);
    if (scope.exhausted()) return "";
    return visitor.name;
}

}  // namespace

std::string cppTypeName(const TypePointer& type) { return nameOf(type, false); }

std::string debuggerTypeName(const TypePointer& type) { return nameOf(type, true); }

}  // namespace types
}  // namespace _jyx_telva_v2
