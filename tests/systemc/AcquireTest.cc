// Acquisition values and the acquire manager: the exact word lists of the
// values, their ownership, and the trees the manager builds over small
// handle trees (records of traced members, the leaves of processes, events
// and attribute holders, sockets with their pairs, attributes and stages,
// groups).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afs/HandleDataFixture.h"
#include "systemc/acquire/AcquireManager.h"
#include "systemc/acquire/CscValues.h"

namespace acquire_test {
namespace {

using namespace afs_test;
using _jyx_telva_v2::csc::CscCompoundValue;
using _jyx_telva_v2::csc::CscNonCompoundObjValue;
using _jyx_telva_v2::csc::CscObjectValue;
using _jyx_telva_v2::csc::CscRecordComponentValue;
using _jyx_telva_v2::csc::CscValueKind;
using _jyx_telva_v2::systemc::AcquireManager;

// Elements 0 to 3 of a serialised non-compound value, written the way words() joins them; elements
// 4 to 7 are the four arguments that the signature names.
const char kNonCompoundHead[] =
    "scall | COM/owz/Quorvidel/csc/CscIO | createNonCompoundObjectValue | "
    "(Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;)"
    "LCOM/owz/Quorvidel/csc/CscIO$CscNonCompoundObjectValue;";
const char kRecordClass[] = "COM/owz/Quorvidel/csc/CscIO$RecordObjectValue";
const char kArrayClass[] = "COM/owz/Quorvidel/csc/CscIO$ArrayObjectValue";
// Three strings, two ints and an array: in the word list these are elements 3 to 8, after "new",
// the class and this signature.
const char kCompoundSignature[] =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II"
    "[LCOM/owz/Quorvidel/csc/CscIO$CscObjComponentValue;)V";
const char kComponentType[] = "LCOM/owz/Quorvidel/csc/CscIO$CscObjComponentValue;";
// Elements 0 to 2 of a serialised component. The signature puts the value before the name, so
// element 3 is the nested value and element 4 the name.
const char kComponentHead[] =
    "new | COM/owz/Quorvidel/csc/CscIO$CscRecordComponentValue | "
    "(LCOM/owz/Quorvidel/csc/CscIO$CscObjectValue;Ljava/lang/String;)V";

// Elements `from` to `to` of a list, their texts joined by " | ".
std::string words(const TclObject& list, int from, int to) {
    std::string text;
    // Both ends are included: from 0 to 3 joins four elements with three separators.
    for (int i = from; i <= to; ++i) {
        if (i > from) text += " | ";
        text += list.getElement(i).getString();
    }
    return text;
}

// A value that counts its deletions.
int deleted = 0;
class Counted : public CscNonCompoundObjValue {
  public:
    Counted() : CscNonCompoundObjValue(TclObject("{a x}"), String("x"), "int", CscValueKind(5)) {}
    // The counter is shared by the whole file and keeps its value between tests, so a test that
    // uses it sets it to 0 first.
    ~Counted() override { ++deleted; }
};

class CscValuesTest : public AfsTest {};

// Checks the eight words of a leaf value: the fixed head, then descriptor, visible name, kind and
// type name, each argument a pair of type and value. Null arguments are covered as well.
TEST_F(CscValuesTest, NonCompoundWords) {
    CscNonCompoundObjValue typed(TclObject("{a top} {c x}"), String("top.x"), "int",
                                 CscValueKind(17));
    const TclObject list = typed.serialize();
    ASSERT_EQ(8, list.getElementCount());
    EXPECT_EQ(kNonCompoundHead, words(list, 0, 3));
    // The descriptor holds blanks, so as an element of its pair it gets one more level of braces:
    // {a top} {c x} becomes {{a top} {c x}}.
    EXPECT_EQ("string {{a top} {c x}} | string top.x | int 17 | string int", words(list, 4, 7));
    CscNonCompoundObjValue untyped(TclObject(), String(), nullptr, CscValueKind(13));
    // Null arguments differ by position: a null descriptor still gives a string pair with an empty
    // value, while a null name or type gives the bare word null.
    EXPECT_EQ("string {} | null | int 13 | null", words(untyped.serialize(), 4, 7));
    // Serialising changes nothing.
    EXPECT_STREQ(list.getString(), typed.serialize().getString());
}

// Builds a record that holds a leaf and an empty array, then takes its word list apart level by
// level, so a wrong nesting shows at the level where it starts.
TEST_F(CscValuesTest, CompoundAndComponentWords) {
    // The last argument is the upper bound, which comes out as "int 1" in element 7; the nested
    // array below is made without one and gives 0.
    CscCompoundValue record(TclObject("{a top}"), String("top"), String("Top"),
                            _jyx_telva_v2::csc::kRecordValue, 1);
    // Components and their values are handed over as raw pointers: the compound deletes them, so
    // the test must not.
    record.AddValue(new CscRecordComponentValue(
        String("a"), new CscNonCompoundObjValue(TclObject("{a top} {c a}"), String("top.a"), "int",
                                                CscValueKind(5))));
    record.AddValue(nullptr);  // ignored
    record.AddValue(new CscRecordComponentValue(
        String("b"),
        new CscCompoundValue(TclObject(), String(), String(), _jyx_telva_v2::csc::kArrayValue)));
    // Three calls of AddValue, but the null one left no entry.
    EXPECT_EQ(2u, record.size());
    const TclObject list = record.serialize();
    ASSERT_EQ(9, list.getElementCount());
    EXPECT_EQ(std::string("new | ") + kRecordClass + " | " + kCompoundSignature +
                  " | string {{a top}} | string top | string Top | int 0 | int 1",
              words(list, 0, 7));
    const TclObject components = list.getElement(8);
    // The word "array", the component type, and one element for each of the two components: 2 + 2
    // = 4.
    ASSERT_EQ(4, components.getElementCount());
    EXPECT_STREQ("array", components.getElement(0).getString());
    EXPECT_STREQ(kComponentType, components.getElement(1).getString());
    const TclObject first = components.getElement(2);
    ASSERT_EQ(5, first.getElementCount());
    EXPECT_EQ(kComponentHead, words(first, 0, 2));
    // An equal value serialised by itself must give the same text, so nesting changes nothing in a
    // value's own words.
    EXPECT_STREQ(
        CscNonCompoundObjValue(TclObject("{a top} {c a}"), String("top.a"), "int", CscValueKind(5))
            .serialize()
            .getString(),
        first.getElement(3).getString());
    EXPECT_EQ("string a", words(first, 4, 4));
    // The empty array: its class, both bounds 0, just the two words.
    const TclObject empty = components.getElement(3).getElement(3);
    EXPECT_EQ(std::string("new | ") + kArrayClass, words(empty, 0, 1));
    // Element 2, the signature, is skipped. The null descriptor becomes an empty string pair and
    // the two null names become null, as for a leaf value.
    EXPECT_EQ("string {} | null | null | int 0 | int 0", words(empty, 3, 7));
    const TclObject emptyComponents = empty.getElement(8);
    EXPECT_EQ(std::string("array | ") + kComponentType, words(emptyComponents, 0, 1));
    EXPECT_EQ(2, emptyComponents.getElementCount());
}

// Pins down ownership: one delete at the top must reach the leaves at every depth, through
// components and inner compounds alike.
TEST_F(CscValuesTest, DeletingACompoundDeletesTheWholeTree) {
    deleted = 0;
    auto* top = new CscCompoundValue(TclObject(), String("t"), String(), CscValueKind(16));
    CscCompoundValue* level = top;
    // Each round hangs a counted leaf and a new compound on the current level and moves down into
    // that compound, so the leaves end up at different depths.
    for (int depth = 0; depth < 4; ++depth) {
        level->AddValue(new CscRecordComponentValue(String("c"), new Counted));
        auto* inner = new CscCompoundValue(TclObject(), String("i"), String(), CscValueKind(15));
        level->AddValue(new CscRecordComponentValue(String("n"), inner));
        level = inner;
    }
    level->AddValue(new CscRecordComponentValue(String("last"), new Counted));
    delete top;
    // Four leaves from the loop and the last one in the innermost compound: 4 + 1 = 5. A smaller
    // number means a leak.
    EXPECT_EQ(5, deleted);
}

// ------------------------------------------------------------ the manager

class AcquireTest : public HandleDataTest {
  protected:
    void SetUp() override {
        // The base set-up has to run before the type is added, since the lines below use members
        // that this class does not create.
        HandleDataTest::SetUp();
        using _jyx_telva_v2::types::build::Type;
        // A struct of 8 bytes with two ints, at offsets 0 and 4. "4Pair" is the mangled name, a
        // length and the text, and "i" is int; the tests expect the readable forms Pair and int.
        b->compound(Type::kStruct, "4Pair", "Pair", 8).field("x", "i", 0).field("y", "i", 4).done();
        ns->typesData = b->data();
    }
    // A handle of `kind` named `name` under the root whose children come
    // from `children` (called with the handle in its design step).
    ConstObjRef<DataHandle> tree(const std::string& kind, const std::string& name,
                                 const types::LambdaAndType* p,
                                 std::function<void(const DataHandle*)> children) {
        // The handle is made first and gets its hook afterwards; the const_cast is needed because
        // handle() returns a reference to a const object. The hook holds its own copy of
        // `children`, so it can be called after this function has returned.
        ConstObjRef<DataHandle> h = handle(kind, name, p);
        const_cast<DataHandle*>(h.operator->())->extra = [children](const DataHandle* self,
                                                                    const char* step) {
            // The hook is told the step by name; for a step other than "design" it adds nothing.
            if (std::string(step) == "design") children(self);
        };
        return h;
    }
    // The value's words, owned here.
    std::string serialized(CscObjectValue* value) {
        // Takes ownership before the null test, so a caller can pass a manager result straight in.
        // A null value gives "none", which the tests compare with; the text is copied into the
        // returned string before the value is deleted.
        std::unique_ptr<CscObjectValue> hold(value);
        return value == nullptr ? "none" : value->serialize().getString();
    }
    static std::string text(const TclObject& o) { return o.getString(); }
    // A null String shows as <null>, so a comparison with "" accepts an empty String but not a
    // null one.
    static std::string text(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }

    // The manager is an object of the model (its destructor may throw): held
    // by reference count.
    ObjRef<AcquireManager> held{new AcquireManager};
    // Bound to the object in `held`, so it must stay declared after it: members are initialised in
    // the order of their declaration.
    const AcquireManager& manager = *held.operator->();
};

// Follows a struct handle into a record value and compares each component with the child handle it
// came from. Then come a scalar as the top value and two inputs that give no value: a null handle
// and a handle without a traceable one.
TEST_F(AcquireTest, RecordsOfTracedMembersAndScalars) {
    ConstObjRef<DataHandle> pair = tree("field", "p", path("4Pair"), [this](const DataHandle* h) {
        // The name test limits the additions to the struct handle itself, so a call for another
        // handle adds no members.
        if (h->name != "p") return;
        h->add("field", "x", path("i"));
        h->add("field", "y", path("i"));
        // z is a child like x and y except that withParent is false, and it must be missing from
        // the record: the size expected below is 2, not 3.
        DataHandle* hidden = const_cast<DataHandle*>(h->add("field", "z", path("i")));
        hidden->withParent = false;
    });
    // The kind is checked on the handle first, so that a wrong kind in the value can be told from
    // a wrong kind in the handle tree.
    ASSERT_EQ(16u, pair->getCscValueKind());
    std::unique_ptr<CscObjectValue> value(manager.getCscObjectValue(pair));
    auto* record = dynamic_cast<CscCompoundValue*>(value.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(16u, record->getKind());
    // The highest index of the components, not their number: x and y give 2 - 1 = 1.
    EXPECT_EQ(1, record->getUpperBound());
    EXPECT_EQ(text(pair->getDescriptor()), text(record->getDescriptor()));
    EXPECT_EQ("p", text(record->getVisibleName()));
    EXPECT_EQ("Pair", text(record->getTypeName()));
    ASSERT_EQ(2u, record->size());
    const char* names[] = {"x", "y"};
    for (int i = 0; i < 2; ++i) {
        auto* component = dynamic_cast<CscRecordComponentValue*>((*record)[i]);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(names[i], text(component->getName()));
        auto* leaf = dynamic_cast<CscNonCompoundObjValue*>(component->getValue());
        ASSERT_NE(leaf, nullptr);
        // Name and kind are compared with what the child handle itself reports, so the test does
        // not repeat how those are worked out.
        const systemc::Handle* member = pair->getHandleChild(String(names[i]));
        EXPECT_EQ(text(member->getVisibleName()), text(leaf->getVisibleName()));
        EXPECT_EQ(member->getCscValueKind(), leaf->getKind());
        EXPECT_EQ("int", text(leaf->getTypeName()));
    }
    EXPECT_EQ(std::string("new | ") + kRecordClass, words(value->serialize(), 0, 1));
    // A scalar alone is the top value.
    const systemc::Handle* x = pair->getHandleChild(String("x"));
    std::unique_ptr<CscObjectValue> scalar(manager.getCscObjectValue(x));
    ASSERT_NE(dynamic_cast<CscNonCompoundObjValue*>(scalar.get()), nullptr);
    EXPECT_EQ(text(x->getDescriptor()), text(scalar->getDescriptor()));
    // A null handle is accepted and gives a null value, shown as "none".
    EXPECT_EQ("none", serialized(manager.getCscObjectValue(nullptr)));
    // No traceable handle: nothing is visited.
    ConstObjRef<DataHandle> lost = handle("port", "lost");
    // Replaces the lookup of the traceable handle by one that finds none.
    const_cast<DataHandle*>(lost.operator->())->traceable = [](const DataHandle*) {
        return static_cast<const systemc::Handle*>(nullptr);
    };
    EXPECT_EQ("none", serialized(manager.getCscObjectValue(lost)));
}

// Handles without traced members: nothing, unless a process (kind 13; a
// dynamic process named by its simple name), an event (kind 2) or a handle
// that can have traced attributes (kind 5, empty type name).
TEST_F(AcquireTest, LeavesInPlaceOfEmptyCompounds) {
    // One row for each kind of handle: the kind expected in the leaf, or -1 for no value, and
    // whether the leaf carries the simple name in place of the visible one.
    struct Case {
        const char* kind;
        const char* name;
        int expectedKind;  // -1: no value
        bool simpleName;
    };
    const Case cases[] = {
        {"module", "m", -1, false},
        {"process", "p", 13, false},
        {"mb_process", "d", 13, true},
        {"event", "e", 2, false},
    };
    // A parent for the handles, so that a visible name can differ from the simple name, which the
    // simpleName column is there to tell apart.
    ConstObjRef<DataHandle> outer = handle("module", "outer");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ConstObjRef<DataHandle> h = handle(c.kind, c.name, nullptr, outer);
        // Gives each handle a member that is not traced with it. The case tested is thus a
        // compound whose members all drop out, not a handle without children. The test for "field"
        // keeps the added member from getting a member of its own.
        const_cast<DataHandle*>(h.operator->())->extra = [this](const DataHandle* self,
                                                                const char* step) {
            if (std::string(step) != "design" || self->kind == "field") return;
            DataHandle* f = const_cast<DataHandle*>(self->add("field", "f", path("i")));
            f->withParent = false;
        };
        std::unique_ptr<CscObjectValue> value(manager.getCscObjectValue(h));
        // The module row: no traced members and no leaf kind to fall back on, so the pointer is
        // null and the checks below would have nothing to look at.
        if (c.expectedKind < 0) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        auto* leaf = dynamic_cast<CscNonCompoundObjValue*>(value.get());
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(uint32_t(c.expectedKind), leaf->getKind());
        // The process row expects the visible name the handle reports; the mb_process row expects
        // plain "d".
        EXPECT_EQ(c.simpleName ? c.name : text(h->getVisibleName()), text(leaf->getVisibleName()));
    }
    // A communication channel part without traced members is a handle that
    // can have traced attributes: a kind-5 leaf without type name, here the
    // one member of its module's record.
    ConstObjRef<DataHandle> channel = tree("module", "ch", nullptr, [this](const DataHandle* self) {
        if (self->name == "ch")
            self->add("base", "CommunicationChannel", path("20CommunicationChannel"));
    });
    const systemc::Handle* part = channel->getHandleChild(String("CommunicationChannel"));
    // The precondition of this case. Were it false, a missing leaf below would say nothing about
    // the manager.
    ASSERT_TRUE(part->canHaveTracedAttributes());
    std::unique_ptr<CscObjectValue> value(manager.getCscObjectValue(part));
    auto* leaf = dynamic_cast<CscNonCompoundObjValue*>(value.get());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(5u, leaf->getKind());
    EXPECT_EQ("", text(leaf->getTypeName()));
    EXPECT_EQ("ch.CommunicationChannel", text(leaf->getVisibleName()));
    std::unique_ptr<CscObjectValue> module(manager.getCscObjectValue(channel));
    ASSERT_NE(dynamic_cast<CscCompoundValue*>(module.get()), nullptr);
    // The leaf counts as a member, so this module gets a record of one component, whereas module
    // "m" in the table above got no value at all.
    EXPECT_EQ(1u, dynamic_cast<CscCompoundValue*>(module.get())->size());
}

// ------------------------------------------------------------ sockets

class SocketAcquireTest : public AcquireTest {
  protected:
    // A target socket "sock" with the attributes `attributes` (traced when
    // in `traced`), and its pair "sock_pair" (an int scalar).
    void build(std::vector<std::string> attributes, std::vector<std::string> traced) {
        // The attribute names are captured by value because the hook keeps them beyond this call.
        // The name test keeps the attributes on the socket itself.
        socket = tree("target_socket", "sock", nullptr, [this, attributes](const DataHandle* h) {
            if (h->name != "sock") return;
            for (const std::string& a : attributes) h->add("sc_object_attribute", a, path("i"));
        });
        pair = handle("socket_pair", "sock_pair", path("i"));
        // Marks attributes as traced after the socket exists, since the entries are its child
        // handles. A name in `traced` therefore has to be among `attributes` as well.
        for (const std::string& a : traced)
            ns->traced.insert(socket->getHandleChild(String(a.c_str())));
    }
    const systemc::Handle* attribute(const char* name) {
        return socket->getHandleChild(String(name));
    }
    // The value of stage `i` of a compound (the component's value).
    static CscObjectValue* component(CscObjectValue* compound, size_t i) {
        // The cast gives null for a null pointer too, so calls can be nested: a wrong shape, or an
        // index past the end, comes out as null.
        auto* c = dynamic_cast<CscCompoundValue*>(compound);
        if (c == nullptr || i >= c->size()) return nullptr;
        return (*c)[i]->getValue();
    }
    static std::string name(CscObjectValue* compound, size_t i) {
        auto* c = dynamic_cast<CscCompoundValue*>(compound);
        if (c == nullptr || i >= c->size()) return "(none)";
        // The static_cast relies on the compounds in these tests holding record components, which
        // have a name.
        return text(static_cast<CscRecordComponentValue*>((*c)[i])->getName());
    }
    std::string pairText() { return text(pair->getDescriptor()); }

    ConstObjRef<DataHandle> socket, pair;
    // Left null, and passed where every traced attribute should get through; the filters in the
    // tests are lists of descriptors.
    TclObject noFilter;
};

// With one stage the result is a record and not an array. Without an attribute to show, that
// record gives way to the pair's plain value.
TEST_F(SocketAcquireTest, OneStage) {
    // "quiet" is an attribute that is not traced, so it must not appear: the pair, a1 and a2 make
    // 3 components.
    build({"a1", "a2", "quiet"}, {"a1", "a2"});
    // With two traced attributes: the record of the pair and both.
    std::unique_ptr<CscObjectValue> value(
        manager.getPipelineCscObjectValue(socket, pair, 1, noFilter, true));
    auto* record = dynamic_cast<CscCompoundValue*>(value.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(16u, record->getKind());
    EXPECT_EQ(pairText(), text(record->getDescriptor()));
    EXPECT_EQ("sock", text(record->getVisibleName()));
    ASSERT_EQ(3u, record->size());
    // The component is named after the pair, but the value inside it shows the socket's name, as
    // the next check demands.
    EXPECT_EQ("sock_pair", name(record, 0));
    EXPECT_EQ("sock", text(component(record, 0)->getVisibleName()));
    EXPECT_EQ("a1", name(record, 1));
    EXPECT_EQ("a2", name(record, 2));
    // A filter naming a2's descriptor: a1 is left out.
    TclObject filter;
    filter.makeEmptyList();
    // Appends the whole descriptor as one element, so the filter is a list with a single
    // descriptor in it.
    filter << attribute("a2")->getDescriptor();
    std::unique_ptr<CscObjectValue> filtered(
        manager.getPipelineCscObjectValue(socket, pair, 1, filter, true));
    // The pair is not subject to the filter: it stays component 0, and a2 moves up to index 1.
    ASSERT_EQ(2u, dynamic_cast<CscCompoundValue*>(filtered.get())->size());
    EXPECT_EQ("a2", name(filtered.get(), 1));
    // A filter that lets nothing through, and no attributes asked for: the
    // pair's plain value.
    TclObject none;
    none.makeEmptyList();
    none << "{c nothing}";
    // The reference text for the next two checks, taken from the pair alone; equal text means
    // equal descriptor, names and kind.
    const std::string plain = serialized(manager.getCscObjectValue(pair));
    EXPECT_EQ(plain, serialized(manager.getPipelineCscObjectValue(socket, pair, 1, none, true)));
    EXPECT_EQ(plain,
              serialized(manager.getPipelineCscObjectValue(socket, pair, 1, noFilter, false)));
    // A null socket or a null pair gives no value, even when the other one is valid.
    EXPECT_EQ("none",
              serialized(manager.getPipelineCscObjectValue(nullptr, pair, 1, noFilter, true)));
    EXPECT_EQ("none",
              serialized(manager.getPipelineCscObjectValue(socket, nullptr, 1, noFilter, true)));
}

// The same fallback as with a filter that rejects everything, reached here because the socket's
// one attribute is not traced.
TEST_F(SocketAcquireTest, NoTracedAttributeGivesThePairsValue) {
    build({"a1"}, {});
    EXPECT_EQ(serialized(manager.getCscObjectValue(pair)),
              serialized(manager.getPipelineCscObjectValue(socket, pair, 1, noFilter, true)));
}

// With several stages the result is an array of records, one per stage, each holding the pair and
// the traced attributes. The descriptors are what matters most: stage 0 keeps the existing ones,
// later stages get an index element.
TEST_F(SocketAcquireTest, ThreeStagesWithAttributes) {
    // The second name holds a blank, braces and brackets, all special to Tcl, to show that
    // descriptors are built as lists and not by pasting text.
    build({"a1", "a b{c}[d]"}, {"a1", "a b{c}[d]"});
    std::unique_ptr<CscObjectValue> value(
        manager.getPipelineCscObjectValue(socket, pair, 3, noFilter, true));
    auto* array = dynamic_cast<CscCompoundValue*>(value.get());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(15u, array->getKind());
    EXPECT_EQ(pairText(), text(array->getDescriptor()));
    ASSERT_EQ(3u, array->size());
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string index = "[" + std::to_string(i) + "]";
        EXPECT_EQ("sock" + index, name(array, i));
        CscObjectValue* stage = component(array, i);
        // The pair and two attributes: 1 + 2 = 3.
        ASSERT_EQ(3u, dynamic_cast<CscCompoundValue*>(stage)->size());
        EXPECT_EQ("sock" + index, text(stage->getVisibleName()));
        EXPECT_EQ("sock" + index, name(stage, 0));
        // Stage 0 uses the pair's descriptor unchanged; stage 2 has the same text followed by " {@
        // 2}".
        const std::string stageDescriptor =
            i == 0 ? pairText() : pairText() + " {@ " + std::to_string(i) + "}";
        EXPECT_EQ(stageDescriptor, text(stage->getDescriptor()));
        EXPECT_EQ(stageDescriptor, text(component(stage, 0)->getDescriptor()));
        EXPECT_EQ("sock" + index, text(component(stage, 0)->getVisibleName()));
        EXPECT_EQ("a1", name(stage, 1));
        EXPECT_EQ("sock" + index + ".a1", text(component(stage, 1)->getVisibleName()));
        const TclObject hostile = component(stage, 2)->getDescriptor();
        // In stage 0 an attribute keeps the descriptor it has on the socket. From stage 1 on it is
        // built from the pair's descriptor instead, so the checks below do not apply to stage 0.
        if (i == 0) {
            EXPECT_EQ(text(attribute("a b{c}[d]")->getDescriptor()), text(hostile));
            continue;
        }
        EXPECT_EQ(stageDescriptor + " {a a1}", text(component(stage, 1)->getDescriptor()));
        // The name with blanks, braces and brackets stays one element.
        const int n = pair->getDescriptor().getElementCount();
        // The pair's n elements, then {@ i} at index n and {a NAME} at index n + 1. A name split
        // at its blank would break these counts.
        ASSERT_EQ(n + 2, hostile.getElementCount());
        EXPECT_STREQ("a", hostile.getElement(n + 1).getElement(0).getString());
        EXPECT_STREQ("a b{c}[d]", hostile.getElement(n + 1).getElement(1).getString());
        EXPECT_EQ(2, hostile.getElement(n).getElementCount());
    }
}

// Sockets and pairs whose names hold blanks, braces and brackets: the stage
// descriptors stay the pair's elements plus one {@ i} (and one {a NAME})
// each, the names are texts.
TEST_F(SocketAcquireTest, HostileSocketAndPairNames) {
    // The attribute name "a} {" has its braces the wrong way round, so simply putting braces about
    // it would give a broken list.
    socket = tree("target_socket", "s {b} [c]", nullptr, [this](const DataHandle* h) {
        if (h->name == "s {b} [c]") h->add("sc_object_attribute", "a} {", path("i"));
    });
    // The name is p, a backslash, a blank and an open brace before q: the brace has no partner, so
    // it has to be escaped in a list.
    pair = handle("socket_pair", "p\\ {q", path("i"));
    ns->traced.insert(attribute("a} {"));
    const int n = pair->getDescriptor().getElementCount();
    // Both forms are run: with attributes a stage is a record, without them it is the pair's value
    // itself.
    for (bool withAttributes : {true, false}) {
        SCOPED_TRACE(withAttributes);
        std::unique_ptr<CscObjectValue> value(
            manager.getPipelineCscObjectValue(socket, pair, 2, noFilter, withAttributes));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ("s {b} [c][1]", name(value.get(), 1));
        CscObjectValue* stage = component(value.get(), 1);
        // Finds the pair's value in either form: component 0 of the stage's record, or the stage
        // as it is.
        CscObjectValue* pairValue = withAttributes ? component(stage, 0) : stage;
        ASSERT_NE(pairValue, nullptr);
        const TclObject descriptor = pairValue->getDescriptor();
        ASSERT_EQ(n + 1, descriptor.getElementCount()) << text(descriptor);
        // The first n elements must equal the pair's own one by one, which shows that adding the
        // index did not requote or split them.
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(text(pair->getDescriptor().getElement(k)), text(descriptor.getElement(k)));
        EXPECT_EQ("@ 1", text(descriptor.getElement(n)));
        if (!withAttributes) continue;
        const TclObject attributeDescriptor = component(stage, 1)->getDescriptor();
        ASSERT_EQ(n + 2, attributeDescriptor.getElementCount());
        EXPECT_STREQ("a} {", attributeDescriptor.getElement(n + 1).getElement(1).getString());
        // Visible names are plain text put together from socket, index and attribute, without any
        // list quoting.
        EXPECT_EQ("s {b} [c][1].a} {", text(component(stage, 1)->getVisibleName()));
        // The word list reads back as a list whose descriptor element is
        // the same text.
        const TclObject words = value->serialize();
        // A compound has nine elements, 0 to 8. Fewer would mean that one of the names had upset
        // the list.
        EXPECT_GT(words.getElementCount(), 8);
    }
}

// Stage 0 without a traced attribute, or no attributes asked for: the
// socket-only array, one copy of the pair's value per stage; zero stages
// give an empty array.
TEST_F(SocketAcquireTest, SocketOnlyStages) {
    // The attribute exists but is not traced, so asking for attributes must give the same array as
    // not asking.
    build({"a1"}, {});
    for (bool withAttributes : {true, false}) {
        SCOPED_TRACE(withAttributes);
        std::unique_ptr<CscObjectValue> value(
            manager.getPipelineCscObjectValue(socket, pair, 3, noFilter, withAttributes));
        auto* array = dynamic_cast<CscCompoundValue*>(value.get());
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(15u, array->getKind());
        ASSERT_EQ(3u, array->size());
        for (size_t i = 0; i < 3; ++i) {
            // The stage's component is the leaf itself; no record stands between the array and the
            // pair's value.
            auto* leaf = dynamic_cast<CscNonCompoundObjValue*>(component(array, i));
            ASSERT_NE(leaf, nullptr);
            EXPECT_EQ("sock[" + std::to_string(i) + "]", name(array, i));
            EXPECT_EQ("sock[" + std::to_string(i) + "]", text(leaf->getVisibleName()));
            // The same rule as for stages with attributes: nothing is added for stage 0, and {@ 1}
            // and {@ 2} for the others.
            EXPECT_EQ(i == 0 ? pairText() : pairText() + " {@ " + std::to_string(i) + "}",
                      text(leaf->getDescriptor()));
            EXPECT_EQ(pair->getCscValueKind(), leaf->getKind());
            EXPECT_EQ("int", text(leaf->getTypeName()));
        }
    }
    for (bool withAttributes : {true, false}) {
        // Zero stages give an array without components, not a null value, so a caller can tell
        // this from a missing socket.
        std::unique_ptr<CscObjectValue> empty(
            manager.getPipelineCscObjectValue(socket, pair, 0, noFilter, withAttributes));
        auto* array = dynamic_cast<CscCompoundValue*>(empty.get());
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(15u, array->getKind());
        EXPECT_TRUE(array->empty());
    }
    // Stage 0 with a traced attribute but filtered away: socket-only too.
    ns->traced.insert(attribute("a1"));
    // a1 is traced by now, so what removes it is this filter, which names a descriptor the socket
    // does not have.
    TclObject none;
    none.makeEmptyList();
    none << "{c nothing}";
    std::unique_ptr<CscObjectValue> filtered(
        manager.getPipelineCscObjectValue(socket, pair, 2, none, true));
    // A leaf at stage 1 shows the form without attributes; with them the stage would be a compound
    // and the cast would give null.
    EXPECT_NE(dynamic_cast<CscNonCompoundObjValue*>(component(filtered.get(), 1)), nullptr);
    // A pair whose value is a compound has no socket-only form.
    ConstObjRef<DataHandle> structured =
        tree("socket_pair", "sp", path("4Pair"), [this](const DataHandle* h) {
            if (h->name == "sp") h->add("field", "x", path("i"));
        });
    EXPECT_EQ("none",
              serialized(manager.getPipelineCscObjectValueForSocketOnly(socket, structured, 2)));
}

// A group is a record over freely chosen handles. The description is a list whose element 0 is the
// descriptor and whose element 2 is the name; the other two elements used here leave no trace in
// the value.
TEST_F(AcquireTest, Groups) {
    ConstObjRef<DataHandle> x = handle("field", "x", path("i"));
    ConstObjRef<DataHandle> y = handle("field", "y", path("i"));
    // The null entry is skipped without leaving a gap: x and y become components 0 and 1.
    std::vector<const systemc::Handle*> members = {x, nullptr, y};
    TclObject description("{{g grp} {k 7}} unused {} more");
    std::unique_ptr<CscObjectValue> value(manager.getGroupCscObjectValue(description, members));
    auto* record = dynamic_cast<CscCompoundValue*>(value.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(16u, record->getKind());
    EXPECT_EQ("{g grp} {k 7}", text(record->getDescriptor()));
    // Element 2 of the description is empty, so the name is made up: "group" followed by the text
    // of the descriptor's element {k 7}. The type name is the same text.
    EXPECT_EQ("groupk 7", text(record->getVisibleName()));
    EXPECT_EQ("groupk 7", text(record->getTypeName()));
    ASSERT_EQ(2u, record->size());
    EXPECT_EQ("x", text(static_cast<CscRecordComponentValue*>((*record)[0])->getName()));
    EXPECT_EQ("y", text(static_cast<CscRecordComponentValue*>((*record)[1])->getName()));
    std::unique_ptr<CscObjectValue> named(
        manager.getGroupCscObjectValue(TclObject("{{g grp}} unused mine more"), members));
    // Here element 2 is "mine", which is used as it stands.
    EXPECT_EQ("mine", text(named->getVisibleName()));
    // Three elements, where the accepted descriptions have four: no value.
    EXPECT_EQ("none", serialized(manager.getGroupCscObjectValue(TclObject("a b c"), members)));
    // The open brace has no partner, so the text is not a Tcl list; the result is a null value and
    // not an exception.
    EXPECT_EQ("none", serialized(manager.getGroupCscObjectValue(TclObject("{a"), members)));
}

}  // namespace
}  // namespace acquire_test
