/*
 * Turns handles of the design namespace into trees of csc values: one handle, a socket spread over
 * pipeline stages, or a named group of handles. The single-handle form is the base of the others:
 * it runs a trace walk whose visitor opens a compound on entry to a handle, attaches finished
 * children to it and closes it on exit. The pipeline and group forms wrap such values in records
 * and arrays and give them stage names and descriptors. Results are raw pointers that pass to the
 * caller, and null means there is no value. Values under construction are mostly held in
 * unique_ptr, so an early return frees them.
 */
#include "systemc/acquire/AcquireManager.h"

#include <deque>
#include <memory>
#include <string>

#include "afs/Handle.h"
#include "afs/HandleAFSKinds.h"
#include "afs/TraceVisitor.h"

namespace _jyx_telva_v2 {
namespace systemc {

using csc::CscCompoundValue;
using csc::CscNonCompoundObjValue;
using csc::CscObjectValue;
using csc::CscRecordComponentValue;
using csc::CscValueKind;

namespace {

// Kind keys are used as bit masks: one shared bit is enough for a match, so a handle can be of
// several kinds at once. The handle must not be null.
bool isOfKind(const Handle* handle, const String& kind) {
    return (handle->getHandleAFSKey() & HandleAFSKinds::getAFSKindKey(kind)) != 0;
}

// The text of a possibly null String, for names put together.
std::string textOf(const String& text) { return text.isNull() ? "" : text.c_str(); }

String concat(const std::string& text) { return String(text.c_str()); }

// The builder of one handle's value: a trace walk's visitor that opens a
// compound at each preVisit and closes it at postVisit. Compounds still open
// when the walk leaves by an exception are deleted with the visitor, as is
// a result nobody took.
class BuildCscObjectValue : public TraceVisitor {
  public:
    ~BuildCscObjectValue() override {
        for (BuildInfo& open : stack) delete open.value;
        delete result;
    }

    // Its exclusion flag is never set: acquisition walks every member a
    // trace walk would (the base's preVisit is not called).
    void preVisit(const Handle* h) override {
        // The compound starts with a count of 0 and no upper bound; postVisit settles both, or
        // replaces the compound if nothing was attached to it.
        stack.push_back(BuildInfo{
            h, 0,
            new CscCompoundValue(h->getDescriptor(), h->getVisibleName(), h->getTypeVisibleName(),
                                 CscValueKind(h->getCscValueKind()))});
    }

    // Must be paired with an earlier preVisit, since it takes the back of the stack without
    // testing for an empty one. The entry is popped before finishHandle runs, so the value is
    // attached to the enclosing compound and not to itself.
    void postVisit(const Handle* h) override {
        BuildInfo top = stack.back();
        stack.pop_back();
        if (top.count > 0) {
            // The bound is the last index, not the size: three attached components give 2.
            top.value->setUpperBound(int32_t(top.count - 1));
            finishHandle(h, top.value);
            return;
        }
        // Nothing was attached, so the compound is dropped and a plain value may take its place,
        // chosen by kind: process first, then event, then a handle that can have traced
        // attributes. For any other handle nothing is attached; at the top of the walk that leaves
        // the result null.
        delete top.value;
        // Kept in a local because typeName points into its text and is used further down.
        const String type = h->getTypeVisibleName();
        const char* typeName = type.isNull() ? nullptr : type.c_str();
        if (isOfKind(h, HandleAFSKinds::PROCESS_AFS_KIND) ||
            isOfKind(h, HandleAFSKinds::MB_PROCESS_AFS_KIND)) {
            // A handle that matches both process kinds takes the simple name, since this test
            // looks at MB_PROCESS_AFS_KIND alone.
            const String name = isOfKind(h, HandleAFSKinds::MB_PROCESS_AFS_KIND)
                                    ? h->getSimpleVisibleName()
                                    : h->getVisibleName();
            finishHandle(h, new CscNonCompoundObjValue(h->getDescriptor(), name, typeName,
                                                       csc::kProcessValue));
        } else if (isOfKind(h, HandleAFSKinds::SC_EVENT_AFS_KIND)) {
            finishHandle(h, new CscNonCompoundObjValue(h->getDescriptor(), h->getVisibleName(),
                                                       typeName, csc::kEventValue));
        } else if (h->canHaveTracedAttributes()) {
            finishHandle(h, new CscNonCompoundObjValue(h->getDescriptor(), h->getVisibleName(), "",
                                                       csc::kAttributedValue));
        }
    }

    // A scalar needs no preVisit. If it is the handle the walk started from, the stack is empty
    // and its value becomes the result itself, which is how a plain signal value comes out without
    // a compound around it.
    void visitScalar(const Handle* h) override {
        const String type = h->getTypeVisibleName();
        finishHandle(h, new CscNonCompoundObjValue(h->getDescriptor(), h->getVisibleName(),
                                                   type.isNull() ? nullptr : type.c_str(),
                                                   CscValueKind(h->getCscValueKind())));
    }

    // Attaches the finished value `v` of `h`: the result when no compound is
    // open, else a component of the innermost one.
    void finishHandle(const Handle* h, CscObjectValue* v) {
        if (stack.empty()) {
            delete result;  // a walk yields one top value; never two
            result = v;
            return;
        }
        // A null value is not counted, so it affects neither the upper bound nor the choice in
        // postVisit between a compound and a plain value.
        if (v == nullptr) return;
        stack.back().value->AddValue(new CscRecordComponentValue(h->getSimpleVisibleName(), v));
        ++stack.back().count;
    }

    // The result, now the caller's.
    CscObjectValue* take() {
        // The member is cleared so that the destructor does not delete what the caller now holds.
        CscObjectValue* taken = result;
        result = nullptr;
        return taken;
    }

  private:
    struct BuildInfo {
        const Handle* handle;
        // Components attached so far; only finishHandle raises it.
        unsigned count;
        CscCompoundValue* value;
    };
    // The innermost open compound is at the back. Entries own their value until postVisit pops
    // them.
    std::deque<BuildInfo> stack;
    CscObjectValue* result = nullptr;
};

// The stage texts of stage `i` of a socket and its pair.
struct Stage {
    // Names come from the socket, the descriptor from the pair. For a socket with visible name
    // "top.s" and simple name "s", stage 2 gives "top.s[2]", "s[2]" and the pair's descriptor
    // followed by {@ 2}. Stage 0 is also named with its index, "top.s[0]", but keeps the pair's
    // descriptor unchanged.
    Stage(const Handle* socket, const Handle* pair, unsigned long i) {
        const std::string index = "[" + std::to_string(i) + "]";
        name = concat(textOf(socket->getVisibleName()) + index);
        simpleName = concat(textOf(socket->getSimpleVisibleName()) + index);
        descriptor = pair->getDescriptor();
        if (i > 0) {
            TclObject at;
            at.makeEmptyList();
            at << "@" << (unsigned long long)i;
            descriptor << at;
        }
    }
    String name;
    String simpleName;
    TclObject descriptor;  // the pair's, with {@ i} after stage 0
};

// The socket's traced object attributes that the filter lets through, each
// handed to `add` with its value (the add takes it).
template <class Add>
class AttributesCollector : public _jyx_telva_utl::Collector<const Handle*> {
  public:
    // Keeps references to the manager and the filter, so both must outlive the collector;
    // collectAttributes uses it only within its own call.
    AttributesCollector(const AcquireManager& manager, const TclObject& filter, Add add)
        : manager(manager), filter(filter), add(add) {}
    // Returns true on every path, so a child that is skipped never ends the walk over the
    // remaining children.
    bool collect(const Handle* child) override {
        if (!isOfKind(child, HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND) || !child->isTraced())
            return true;
        // Held here until the filter has been consulted, so a value that is filtered out is freed
        // on return.
        std::unique_ptr<CscObjectValue> value(manager.getCscObjectValue(child));
        if (value == nullptr) return true;
        // An empty filter lets every traced attribute through; otherwise the attribute's
        // descriptor must be an element of it.
        if (!filter.isEmpty() && !filter.hasElement(child->getDescriptor())) return true;
        add(child, value.release());
        return true;
    }

  private:
    const AcquireManager& manager;
    const TclObject& filter;
    Add add;
};

// A template because each caller passes its own lambda. The lambdas capture locals by reference,
// which works because they run before this function returns.
template <class Add>
void collectAttributes(const AcquireManager& manager, const Handle* socket, const TclObject& filter,
                       Add add) {
    AttributesCollector<Add> collector(manager, filter, add);
    socket->getHandleChildren(collector);
}

// The compound is identified and typed by the pair but shown under the socket's name. The caller
// owns it.
CscCompoundValue* socketCompound(const Handle* socket, const Handle* pair, CscValueKind kind) {
    return new CscCompoundValue(pair->getDescriptor(), socket->getVisibleName(),
                                pair->getTypeVisibleName(), kind);
}

}  // namespace

AcquireManager::~AcquireManager() {}

// The visitor is a local, so if the walk throws, its destructor frees whatever was built. The
// result is null for a null handle and for a walk that finished no value.
CscObjectValue* AcquireManager::getCscObjectValue(const Handle* handle) const {
    if (handle == nullptr) return nullptr;
    BuildCscObjectValue build;
    handle->trace(build);
    return build.take();
}

CscObjectValue* AcquireManager::getPipelineCscObjectValue(const Handle* socket, const Handle* pair,
                                                          unsigned long stages,
                                                          const TclObject& filter,
                                                          bool withAttributes) const {
    if (socket == nullptr || pair == nullptr) return nullptr;
    // A single stage gets no array around it. Zero stages take the other branch, where both forms
    // skip their loops and return an empty array.
    if (stages == 1)
        return buildSocketWithAttributesCscObjectValue(socket, pair, filter, withAttributes);
    return getPipelineCscObjectValueForSocketWithAttributes(socket, pair, stages, filter,
                                                            withAttributes);
}

CscObjectValue* AcquireManager::buildSocketWithAttributesCscObjectValue(const Handle* socket,
                                                                        const Handle* pair,
                                                                        const TclObject& filter,
                                                                        bool withAttributes) const {
    // Without attributes the pair's value is returned as it is, under its own name rather than the
    // socket's.
    if (!withAttributes) return getCscObjectValue(pair);
    std::unique_ptr<CscCompoundValue> record(socketCompound(socket, pair, csc::kRecordValue));
    CscObjectValue* pairValue = getCscObjectValue(pair);
    if (pairValue != nullptr) pairValue->setVisibleName(socket->getVisibleName());
    record->AddValue(new CscRecordComponentValue(pair->getSimpleVisibleName(), pairValue));
    collectAttributes(*this, socket, filter, [&](const Handle* attribute, CscObjectValue* value) {
        record->AddValue(new CscRecordComponentValue(attribute->getSimpleVisibleName(), value));
    });
    // The pair's component was added unconditionally, so a size of 1 means that no attribute got
    // through. The value is built again because the one in the record now bears the socket's name
    // and is deleted with the record.
    if (record->size() == 1) return getCscObjectValue(pair);  // no attribute: the record goes
    return record.release();
}

CscObjectValue* AcquireManager::getPipelineCscObjectValueForSocketWithAttributes(
    const Handle* socket, const Handle* pair, unsigned long stages, const TclObject& filter,
    bool withAttributes) const {
    if (!withAttributes) return getPipelineCscObjectValueForSocketOnly(socket, pair, stages);
    std::unique_ptr<CscCompoundValue> array(socketCompound(socket, pair, csc::kArrayValue));
    for (unsigned long i = 0; i < stages; ++i) {
        // One record for each stage, holding the pair's value and the attributes for that stage.
        std::unique_ptr<CscCompoundValue> record(
            buildSocketWithAttributesCscObjectValueForPipeline(socket, pair, i, filter));
        // One stage without attributes switches the whole result, not just that stage. The array
        // and the records already in it are freed on return.
        if (record->size() == 1) {
            // No attribute in this stage: the socket-only form instead.
            return getPipelineCscObjectValueForSocketOnly(socket, pair, stages);
        }
        array->AddValue(
            new CscRecordComponentValue(Stage(socket, pair, i).simpleName, record.release()));
    }
    return array.release();
}

// The returned record has at least the pair's component, and the caller compares its size with 1
// to learn whether an attribute was added. Each stage reads the same pair and the same attributes;
// only names and descriptors tell the stages apart.
CscCompoundValue* AcquireManager::buildSocketWithAttributesCscObjectValueForPipeline(
    const Handle* socket, const Handle* pair, unsigned long i, const TclObject& filter) const {
    const Stage stage(socket, pair, i);
    std::unique_ptr<CscCompoundValue> record(new CscCompoundValue(
        stage.descriptor, stage.name, pair->getTypeVisibleName(), csc::kRecordValue));
    CscObjectValue* pairValue = getCscObjectValue(pair);
    if (pairValue != nullptr) {
        pairValue->setVisibleName(stage.name);
        // In stage 0 the stage descriptor is the pair's own, so there is nothing to replace.
        if (i > 0) pairValue->setDescriptor(stage.descriptor);
    }
    record->AddValue(new CscRecordComponentValue(stage.simpleName, pairValue));
    collectAttributes(*this, socket, filter, [&](const Handle* attribute, CscObjectValue* value) {
        const String name = attribute->getSimpleVisibleName();
        // For socket "top.s", stage 2 and attribute "addr" this gives "top.s[2].addr".
        value->setVisibleName(concat(textOf(socket->getVisibleName()) + "[" + std::to_string(i) +
                                     "]." + textOf(name)));
        // From stage 1 on the attribute is addressed through the pair: in stage 2, "addr" gets the
        // pair's descriptor followed by {@ 2} and {a addr}. In stage 0 it keeps the descriptor it
        // was built with.
        if (i > 0) {
            TclObject element;
            element.makeEmptyList();
            element << "a" << name;
            TclObject descriptor = stage.descriptor;
            descriptor << element;
            value->setDescriptor(descriptor);
        }
        record->AddValue(new CscRecordComponentValue(name, value));
    });
    return record.release();
}

// Gives an array with one plain value for each stage. Only stage 0 comes from a trace walk; the
// later stages are made from its type name and kind with their own names and descriptors.
CscObjectValue* AcquireManager::getPipelineCscObjectValueForSocketOnly(const Handle* socket,
                                                                       const Handle* pair,
                                                                       unsigned long stages) const {
    std::unique_ptr<CscCompoundValue> array(socketCompound(socket, pair, csc::kArrayValue));
    std::unique_ptr<CscObjectValue> first;
    // Points at the stage 0 value, which belongs to the array after the first round. The later
    // rounds read it, so the array must keep that value alive until the loop ends.
    const CscNonCompoundObjValue* leaf = nullptr;
    for (unsigned long i = 0; i < stages; ++i) {
        const Stage stage(socket, pair, i);
        CscObjectValue* value;
        if (i == 0) {
            first.reset(getCscObjectValue(pair));
            leaf = dynamic_cast<const CscNonCompoundObjValue*>(first.get());
            // This form needs a non-compound value. A compound, or no value at all, makes the cast
            // null and the whole result null; first still owns the value and frees it.
            if (leaf == nullptr) return nullptr;
            first->setDescriptor(stage.descriptor);
            first->setVisibleName(stage.name);
            value = first.release();
        } else {
            const String& type = leaf->getTypeName();
            value =
                new CscNonCompoundObjValue(stage.descriptor, stage.name,
                                           type.isNull() ? nullptr : type.c_str(), leaf->getKind());
        }
        array->AddValue(new CscRecordComponentValue(stage.simpleName, value));
    }
    return array.release();
}

CscObjectValue* AcquireManager::getGroupCscObjectValue(const TclObject& description,
                                                       std::vector<const Handle*>& handles) const {
    // The list needs at least four elements, of which only element 0, the descriptor, and element
    // 2, the name, are read here.
    if (description.getElementCount() <= 3) return nullptr;
    const TclObject descriptor = description.getElement(0);
    std::string name = description.getElement(2).getString();
    // An unnamed group is named after the second element of its descriptor: if that is 7, the name
    // is "group7". The same text serves as the record's visible name and type name.
    if (name.empty()) name = "group" + std::string(descriptor.getElement(1).getString());
    std::unique_ptr<CscCompoundValue> record(
        new CscCompoundValue(descriptor, concat(name), concat(name), csc::kRecordValue));
    // Null handles and handles without a value are left out, so the record can have fewer
    // components than there are handles. If none yields a value, the result is an empty record,
    // not null.
    for (const Handle* handle : handles) {
        if (handle == nullptr) continue;
        CscObjectValue* value = getCscObjectValue(handle);
        if (value != nullptr)
            record->AddValue(new CscRecordComponentValue(handle->getSimpleVisibleName(), value));
    }
    return record.release();
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
