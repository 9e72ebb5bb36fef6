// Recognition of standard classes (rules in StlTypesRecognizer.h).
#include "types/StlTypesRecognizer.h"

#include "types/TypeVisitors.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace types {
namespace impl {

using _jyx_telva_utl::StringUtilities;
using ondisk::CompoundTypeField;
using ondisk::CompoundTypeMethod;
using ondisk::FunctionType;
using ondisk::FunctionTypeArgument;
using ondisk::RecordList;
using ondisk::ReferringType;

namespace {

// Answers false for a null type. Each prefix passed in ends with "<" and so matches a whole
// template name: "basic_string<" does not accept a tag starting with "basic_stringstream<", nor
// "set<" one starting with "multiset<".
bool hasTagPrefix(const CompoundType* type, const char* prefix) {
    return type != nullptr && StringUtilities::startsWith(type->getTag(), prefix);
}

// The resolved record of a referring kind, or null.
ReferringType* asReferring(Type* type) {
    // Takes null as well, so callers can pass the result of getType() directly and test once for
    // an unresolved record and for one of another kind.
    return type != nullptr && type->isReferringType() ? static_cast<ReferringType*>(type) : nullptr;
}

// The target of a referring record, or, when that is a const record, the
// const record's target; null when either does not resolve.
Type* targetThroughConst(const ReferringType* type) {
    // An argument const K& is a reference to a const record whose target is K, and K& refers
    // straight to K; both give K. Just one const is removed, so a pointer key stays the pointer
    // type.
    Type* target = type->target.getType();
    if (target != nullptr && target->getKind() == Type::kConst) {
        target = static_cast<ReferringType*>(target)->target.getType();
    }
    return target;
}

// The argument record at `position` (0 the first) of a function type.
FunctionTypeArgument* argumentAt(const FunctionType* function, unsigned position) {
    RecordList<FunctionTypeArgument>::Walk arguments(function->arguments);
    FunctionTypeArgument* argument = arguments.next();
    // Too short a list gives null: with one argument and position 1, the loop ends on the null of
    // the second next().
    for (unsigned i = 0; argument != nullptr && i < position; ++i) argument = arguments.next();
    return argument;
}

// The method type of a method of the exact name, or null.
FunctionType* functionTypeOf(const CompoundTypeMethod* method, const char* name) {
    if (!StringUtilities::equal(method->getName(), name)) return nullptr;
    return method->getFunctionType();
}

// Element from "find": the second argument's target (through one const).
Type* elementFromFind(const CompoundType* type) {
    // The standard find of a set takes just the key, so reading the key at position 1 means that
    // the object itself fills position 0. A method that fails a step is passed over, and a later
    // overload can still give the element.
    RecordList<CompoundTypeMethod>::Walk methods(type->methods);
    while (const CompoundTypeMethod* method = methods.next()) {
        const FunctionType* function = functionTypeOf(method, "find");
        if (function == nullptr) continue;
        const FunctionTypeArgument* second = argumentAt(function, 1);
        if (second == nullptr) continue;
        const ReferringType* argument = asReferring(second->type.getType());
        if (argument == nullptr) continue;
        if (Type* element = targetThroughConst(argument)) return element;
    }
    return nullptr;
}

// Key and value from "operator[]".
bool keyAndValueFromIndexOperator(const CompoundType* type, Type*& key, Type*& value) {
    // Writes key and value together and only on success. For a map of int to X, operator[] takes
    // const int& and returns X&: the return type gives the value X, the argument the key int.
    RecordList<CompoundTypeMethod>::Walk methods(type->methods);
    while (const CompoundTypeMethod* method = methods.next()) {
        // No const is removed from the return type below, so an overload returning a reference to
        // const would give a const record as the value type.
        if (method->isConst()) continue;
        const FunctionType* function = functionTypeOf(method, "operator[]");
        if (function == nullptr) continue;
        const ReferringType* returned = asReferring(function->target.getType());
        Type* valueType = returned == nullptr ? nullptr : returned->target.getType();
        if (valueType == nullptr) continue;
        const FunctionTypeArgument* second = argumentAt(function, 1);
        const ReferringType* argument =
            second == nullptr ? nullptr : asReferring(second->type.getType());
        Type* keyType = argument == nullptr ? nullptr : targetThroughConst(argument);
        if (keyType == nullptr) continue;
        key = keyType;
        value = valueType;
        return true;
    }
    return false;
}

// Key and value from "insert": the pair-like class the second argument
// names, through every referring layer.
bool keyAndValueFromInsert(const CompoundType* type, Type*& key, Type*& value) {
    // An argument const pair<const K, V>& is peeled through the reference and the const to the
    // pair class, whose fields give K and V. Overloads whose second argument is a class by value,
    // such as an iterator class, are passed over.
    RecordList<CompoundTypeMethod>::Walk methods(type->methods);
    while (const CompoundTypeMethod* method = methods.next()) {
        const FunctionType* function = functionTypeOf(method, "insert");
        if (function == nullptr) continue;
        const FunctionTypeArgument* second = argumentAt(function, 1);
        const ReferringType* argument =
            second == nullptr ? nullptr : asReferring(second->type.getType());
        if (argument == nullptr) continue;
        unsigned levels = 0;
        const Type* pair = argument->peelOffReferringTypes(levels);
        // The peeling may end at a type that is no class, such as a built-in one; the cast below
        // depends on this test.
        if (pair == nullptr || !pair->isCompound()) continue;
        // Key and value are taken by position, as the first two fields in record order; their
        // names are not compared.
        RecordList<CompoundTypeField>::Walk fields(static_cast<const CompoundType*>(pair)->fields);
        const CompoundTypeField* first = fields.next();
        const CompoundTypeField* secondField = fields.next();
        if (first == nullptr || secondField == nullptr) continue;
        Type* keyType = first->type.getType();
        // The first field of a standard map's pair is const K, so its const is taken off to report
        // K, as the operator[] rule does. A const on the value stays.
        if (keyType != nullptr && keyType->getKind() == Type::kConst) {
            keyType = static_cast<ReferringType*>(keyType)->target.getType();
        }
        Type* valueType = secondField->type.getType();
        if (keyType == nullptr || valueType == nullptr) continue;
        key = keyType;
        value = valueType;
        return true;
    }
    return false;
}

// A class recognized by its tag and by the types a method gives.
bool recognizeByFind(CompoundType* type, const char* prefix, StlTypesVisitor& visitor,
                     StlTypesRecognizer::ElementOperation operation) {
    if (!hasTagPrefix(type, prefix)) return false;
    Type* element = elementFromFind(type);
    if (element == nullptr) return false;
    (visitor.*operation)(type, element);
    return true;
}

}  // namespace

bool StlTypesRecognizer::recognizeByTagPrefix(CompoundType* type, const char* prefix,
                                              StlTypesVisitor& visitor, ClassOperation operation) {
    if (!hasTagPrefix(type, prefix)) return false;
    (visitor.*operation)(type);
    return true;
}

// Takes the element from what the method returns by reference: a vector of int has front()
// returning int&, whose target is int.
bool StlTypesRecognizer::recognizeByReturnTypeOfMethod(CompoundType* type, const char* prefix,
                                                       const char* method, StlTypesVisitor& visitor,
                                                       ElementOperation operation) {
    if (!hasTagPrefix(type, prefix)) return false;
    RecordList<CompoundTypeMethod>::Walk methods(type->methods);
    while (const CompoundTypeMethod* candidate = methods.next()) {
        // The const overload of front() returns const int& for a vector of int, and its target
        // would be the const record instead of int.
        if (candidate->isConst()) continue;
        const FunctionType* function = functionTypeOf(candidate, method);
        if (function == nullptr) continue;
        const ReferringType* returned = asReferring(function->target.getType());
        if (returned == nullptr) continue;
        // The first qualifying method decides.
        Type* element = returned->target.getType();
        // Unlike the tests above, this one ends the search: no later overload is tried and the
        // visitor is not called.
        if (element == nullptr) return false;
        (visitor.*operation)(type, element);
        return true;
    }
    return false;
}

// std::string and std::wstring are both instances of basic_string, so both are recognized here;
// the character type is not looked at.
bool StlTypesRecognizer::recognize_string(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_string<", v, &StlTypesVisitor::visit_string);
}
bool StlTypesRecognizer::recognize_fstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_fstream<", v, &StlTypesVisitor::visit_fstream);
}
bool StlTypesRecognizer::recognize_ofstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_ofstream<", v, &StlTypesVisitor::visit_ofstream);
}
bool StlTypesRecognizer::recognize_ifstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_ifstream<", v, &StlTypesVisitor::visit_ifstream);
}
bool StlTypesRecognizer::recognize_stringstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_stringstream<", v, &StlTypesVisitor::visit_stringstream);
}
bool StlTypesRecognizer::recognize_ostringstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_ostringstream<", v,
                                &StlTypesVisitor::visit_ostringstream);
}
bool StlTypesRecognizer::recognize_istringstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_istringstream<", v,
                                &StlTypesVisitor::visit_istringstream);
}
bool StlTypesRecognizer::recognize_strstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_strstream<", v, &StlTypesVisitor::visit_strstream);
}
bool StlTypesRecognizer::recognize_ostrstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_ostrstream<", v, &StlTypesVisitor::visit_ostrstream);
}
bool StlTypesRecognizer::recognize_istrstream(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByTagPrefix(t, "basic_istrstream<", v, &StlTypesVisitor::visit_istrstream);
}
bool StlTypesRecognizer::recognize_list(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByReturnTypeOfMethod(t, "list<", "front", v, &StlTypesVisitor::visit_list);
}
bool StlTypesRecognizer::recognize_vector(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByReturnTypeOfMethod(t, "vector<", "front", v, &StlTypesVisitor::visit_vector);
}
// A standard set has no front, so its element type is read from the argument of find.
bool StlTypesRecognizer::recognize_set(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByFind(t, "set<", v, &StlTypesVisitor::visit_set);
}
bool StlTypesRecognizer::recognize_multiset(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByFind(t, "multiset<", v, &StlTypesVisitor::visit_multiset);
}
bool StlTypesRecognizer::recognize_queue(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByReturnTypeOfMethod(t, "queue<", "front", v, &StlTypesVisitor::visit_queue);
}
bool StlTypesRecognizer::recognize_deque(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByReturnTypeOfMethod(t, "deque<", "front", v, &StlTypesVisitor::visit_deque);
}
bool StlTypesRecognizer::recognize_stack(CompoundType* t, StlTypesVisitor& v) {
    return recognizeByReturnTypeOfMethod(t, "stack<", "top", v, &StlTypesVisitor::visit_stack);
}
bool StlTypesRecognizer::recognize_map(CompoundType* t, StlTypesVisitor& v) {
    if (!hasTagPrefix(t, "map<")) return false;
    Type* key = nullptr;
    Type* value = nullptr;
    if (!keyAndValueFromIndexOperator(t, key, value)) return false;
    v.visit_map(t, key, value);
    return true;
}
// A standard multimap has no operator[], so key and value come from the pair that insert takes.
bool StlTypesRecognizer::recognize_multimap(CompoundType* t, StlTypesVisitor& v) {
    if (!hasTagPrefix(t, "multimap<")) return false;
    Type* key = nullptr;
    Type* value = nullptr;
    if (!keyAndValueFromInsert(t, key, value)) return false;
    v.visit_multimap(t, key, value);
    return true;
}

bool StlTypesRecognizer::recognizeType(CompoundType* type, StlTypesVisitor& visitor) {
    typedef bool (*Rule)(CompoundType*, StlTypesVisitor&);
    // A rule is tried here only when listed. The order does not change the outcome: the prefixes
    // are different names each ending in "<", so at most one rule gets past its tag test.
    static const Rule kRules[] = {
        recognize_string,        recognize_fstream,      recognize_ofstream,
        recognize_ifstream,      recognize_stringstream, recognize_ostringstream,
        recognize_istringstream, recognize_strstream,    recognize_ostrstream,
        recognize_istrstream,    recognize_list,         recognize_vector,
        recognize_set,           recognize_multiset,     recognize_queue,
        recognize_deque,         recognize_stack,        recognize_map,
        recognize_multimap,
    };
    if (type == nullptr) return false;
    for (Rule rule : kRules) {
        // A rule answers true only after its one visitor call, so the visitor is called at most
        // once. False also covers a class whose tag fits but whose methods gave no usable types.
        if (rule(type, visitor)) return true;
    }
    return false;
}

// ------------------------------------------------------------ display names

namespace {
// The visible name of an element type, as a nested visit of the question
// that asked for the class's name.
_jyx_telva_utl::String elementName(Type* element) {
    // The guard has to live until getVisibleName returns: an element that is itself a standard
    // class can lead back here, as with a vector of lists.
    VisitDepth depth;
    // When a further level is not allowed, the element is not asked for its name, which ends the
    // recursion.
    if (!depth.allowed()) return _jyx_telva_utl::String("");
    return element->getVisibleName();
}
}  // namespace

// The opening text has to bring its own "<", since only the closing ">" is added: "list<" with an
// element named int appends list<int>. The buffer is added to, not cleared.
void StlVisibleNameVisitor::element1(const char* open, Type* element) {
    buffer << open << elementName(element) << ">";
}

// No space follows the comma: "map<" with int and char appends map<int,char>. Each name is fetched
// under its own depth guard, which ends with that call.
void StlVisibleNameVisitor::element2(const char* open, Type* key, Type* value) {
    buffer << open << elementName(key) << "," << elementName(value) << ">";
}

}  // namespace impl
}  // namespace types
}  // namespace _jyx_telva_v2
