// The acceptors of the design folders: which children each accepts (and
// which handle it answers for a placeholder), their show flags from the
// tree document's options (defaults, options turned, no document), and
// which ask for global names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "systemc/PortHandle.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionHandles.h"
#include "ui/design/CodeHandlesAcceptor.h"
#include "ui/design/DesignTreeTestSupport.h"
#include "ui/design/IndexFolders.h"

namespace design_tree_test {
namespace {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_v2::design::DesignElementKinds;
using design::ChildHandleAcceptor;
namespace sc = _jyx_telva_v2::systemc;

// One design serves the whole file, with near misses beside each kind: top.p has sub 1 where
// top.p8 has sub 8, top.et is top.e plus "tlm 1", and two of the three submodules must stay out of
// "Modules". A new child of top, top.is or top.p may therefore change the strings expected in the
// first test, where names also follow the order of the children.
const char kDesign[] =
    "design D separator .\n"
    "module top top\n"
    "module top.sub sub parent top\n"
    "module top.__Tramvelsyst__t __Tramvelsyst__t parent top\n"
    "module top.bus bus parent top hchannel hc\n"
    "hchannel hc bus iface 0x1000 module top.bus\n"
    "port top.p p parent top sub 1 bind top.sig bind top.ch\n"
    "port top.p8 p8 parent top sub 8\n"
    "export top.e e parent top bind top.sig\n"
    "export top.et et parent top tlm 1\n"
    "isocket top.is is parent top attr top.a1 attr top.a2 attr top.a3 attr top.a4\n"
    "attribute top.a1 txPhase parent top.is sub 2\n"
    "attribute top.a2 lastWriteStatus parent top.is sub 2\n"
    "attribute top.a3 ReadStatusCount parent top.is sub 2\n"
    "attribute top.a4 data parent top.is sub 2\n"
    "tsocket top.ts ts parent top\n"
    "register top.r r parent top\n"
    "prim top.sig sig parent top sub 1\n"
    "channel top.ch ch parent top\n"
    "process top.run run parent top ptype 3\n"
    "event top.ev ev parent top\n"
    "attribute top.at at parent top\n";

// Adds to the tree fixture a way to run one acceptor over the real children of a handle and get
// the outcome as one string, so that a table row can state it. The design must be loaded before,
// because the handles passed in come from it.
class AcceptorsTest : public DesignTreeTest {
  protected:
    // The simple names of what `acceptor` answers for the user-facing
    // children of `handle`, in child order ("-" for a placeholder answered
    // as itself: its actual's name follows in brackets).
    std::string accepted(ChildHandleAcceptor* acceptor, const Handle* handle) {
        // Takes hold of the bare pointer from the table, so the acceptor is released on return,
        // also when it accepts nothing. Each acceptor can be passed here only once, and the caller
        // must not touch it afterwards.
        ObjRef<ChildHandleAcceptor> keep(acceptor);
        struct Collect : _jyx_telva_utl::OutIterator<const Handle*> {
            void push(const Handle* child) override { children.emplace_back(child); }
            // Holds a reference to each child, not just the pointer that was pushed, so the
            // children last until the acceptor has been asked about them in the loop below.
            std::vector<ConstObjRef<Handle>> children;
        } collect;
        handle->getHandleUserFriendlyChildren(collect);
        std::string names;
        for (const ConstObjRef<Handle>& child : collect.children) {
            // The answer may be another handle than the child, so the name below is read from the
            // answer. For top.p the children are bindings, but the result is "sig ch", the names
            // of the objects they are bound to.
            const Handle* answer = acceptor->acceptChild(child);
            // Null means refused and adds neither a name nor a space. An acceptor that refuses
            // everything thus gives the empty string, which the rows for fields and stack expect.
            if (answer == nullptr) continue;
            if (!names.empty()) names += " ";
            names += systemc_test::text(answer->getSimpleVisibleName());
        }
        return names;
    }
};

TEST_F(AcceptorsTest, EachAcceptsItsKindAmongTheChildren) {
    load(kDesign);
    const Handle* top = node("top");
    // The acceptor is made by a bare new in the table and given away to accepted(). The parent
    // differs by row because socket attributes are children of top.is and bindings are children of
    // top.p, while the other rows look at top.
    struct Case {
        const char* name;
        ChildHandleAcceptor* acceptor;
        const Handle* parent;
        const char* accepted;
    };
    // clang-format off
    const Case cases[] = {
        {"modules but hidden and channel ones", new design::ModuleHandlesAcceptor("Modules"),                  top, "sub"},
        {"hierarchical channels",               new design::HierChannelHandlesAcceptor("Hierarchical Channels"), top, "bus"},
        {"ports but sub-kind 8",                new design::PortHandlesAcceptor("Ports"),                      top, "p"},
        {"exports but TLM target ones",         new design::ExportHandlesAcceptor("Exports"),                  top, "e"},
        {"sockets",                             new design::TLMSocketsHandlesAcceptor("Sockets"),              top, "is ts"},
        {"registers",         new design::DesignHandlesAcceptor("Registers", DesignElementKinds::MbRegister),            top, "r"},
        {"primitive channels", new design::DesignHandlesAcceptor("Primitive Channels", DesignElementKinds::PrimitiveChannel), top, "sig"},
        {"channels",          new design::DesignHandlesAcceptor("Channels", DesignElementKinds::Channel),                top, "ch"},
        {"processes",         new design::DesignHandlesAcceptor("Processes", DesignElementKinds::Process),               top, "run"},
        {"events",            new design::DesignHandlesAcceptor("Events", DesignElementKinds::ScEvent),                  top, "ev"},
        {"attributes",        new design::DesignHandlesAcceptor("Attributes", DesignElementKinds::ScObjectAttribute),    top, "at"},
        {"data structure",    new design::SocketAttributesHandlesAcceptor("Data Structure", true),  node("top.is"), "ReadStatusCount data"},
        {"phase and status",  new design::SocketAttributesHandlesAcceptor("Phase and Status", false), node("top.is"),
         "txPhase lastWriteStatus"},
        // A binding is answered with the object it binds to.
        {"bindings",          new design::CodeHandlesAcceptor<sc::BindingHandle>("Bindings"), node("top.p"), "sig ch"},
        {"no fields here",    new design::CodeHandlesAcceptor<sc::FieldHandle>("Fields"),     top, ""},
        {"no stack here",     new design::CurrentStackHandlesAcceptor("Stack"),               top, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        // All rows share the one expectation below, so a failure could not be told apart without
        // the row's name in its message.
        SCOPED_TRACE(c.name);
        // The whole string is compared, so a child too many fails as well as one missing or out of
        // order. For top.is the flag true must give "ReadStatusCount data" and false "txPhase
        // lastWriteStatus": a name with "Status" in its middle counts as data, one that ends in it
        // does not.
        EXPECT_EQ(accepted(c.acceptor, c.parent), c.accepted);
    }
}

// Builds bindings by hand on top.p instead of taking them from the design, as the description has
// no binding to a missing object, a socket or a hierarchical channel. Each is then put to the
// acceptors directly, without the collecting done by accepted().
TEST_F(AcceptorsTest, PlaceholdersAndNullChildren) {
    load(kDesign);
    const Handle* port = node("top.p");
    // A binding whose object cannot be found is left out of the bindings
    // and of every design-kind folder.
    ConstObjRef<Handle> lost(new sc::BindingHandle(port, 7, String("top.nowhere"), nullptr));
    // These acceptors are asked several times, so the test itself holds them in references until
    // its end. Passing them to accepted() is not needed here, since single handles are tested and
    // not the children of a parent.
    ObjRef<ChildHandleAcceptor> bindings(new design::CodeHandlesAcceptor<sc::BindingHandle>("B"));
    ObjRef<ChildHandleAcceptor> channels(
        new design::DesignHandlesAcceptor("C", DesignElementKinds::PrimitiveChannel));
    ObjRef<ChildHandleAcceptor> hierarchical(new design::HierChannelHandlesAcceptor("H"));
    ObjRef<ChildHandleAcceptor> sockets(new design::TLMSocketsHandlesAcceptor("S"));
    ObjRef<ChildHandleAcceptor> modules(new design::ModuleHandlesAcceptor("M"));
    EXPECT_EQ(bindings->acceptChild(lost), nullptr);
    EXPECT_EQ(channels->acceptChild(lost), nullptr);
    EXPECT_EQ(sockets->acceptChild(lost), nullptr);
    EXPECT_EQ(modules->acceptChild(lost), nullptr);
    // A binding to a socket stands for the socket in "Sockets".
    ConstObjRef<Handle> toSocket(new sc::BindingHandle(port, 10, String("top.ts"), nullptr));
    // Compares pointers, not names: the answer has to be the very handle that the loaded design
    // holds for top.ts, so a new handle for the same socket would fail.
    EXPECT_EQ(sockets->acceptChild(toSocket), node("top.ts"));
    EXPECT_FALSE(design::DesignHandlesAcceptor::isHierChannelHandle(lost));
    // The static check must cope with null by itself, as it can be called without going through
    // acceptChild.
    EXPECT_FALSE(design::DesignHandlesAcceptor::isHierChannelHandle(nullptr));
    // A binding to a primitive channel is shown as the channel in a
    // design-kind folder.
    ConstObjRef<Handle> toSignal(new sc::BindingHandle(port, 8, String("top.sig"), nullptr));
    EXPECT_EQ(channels->acceptChild(toSignal), node("top.sig"));
    // A binding to a hierarchical channel is shown as the binding itself.
    ConstObjRef<Handle> toBus(new sc::BindingHandle(port, 9, String("top.bus"), nullptr));
    EXPECT_TRUE(design::DesignHandlesAcceptor::isHierChannelHandle(toBus));
    // The opposite of the socket and signal cases: the answer is the handle passed in, although it
    // resolves to top.bus. Code that uses the answer of this acceptor may therefore get a binding
    // where it expects a channel.
    EXPECT_EQ(hierarchical->acceptChild(toBus), toBus.operator->());
    for (ChildHandleAcceptor* acceptor :
         {bindings.operator->(), channels.operator->(), hierarchical.operator->()})
        EXPECT_EQ(acceptor->acceptChild(nullptr), nullptr);
}

// The flags of every acceptor with the filtering document's defaults, with
// options turned, and without a document.
TEST_F(AcceptorsTest, ShowFlagsFollowTheOptions) {
    load(kDesign);
    // The tree is made with no option touched, so the first column of the table is checked against
    // the defaults. The options are turned only after the loop, since they change this same
    // document.
    Document* document = makeTree(node("top"));
    struct Case {
        const char* name;
        ChildHandleAcceptor* acceptor;
        const char* defaults;    // folder flag, items flag: "11", "01", ...
        const char* noDocument;  // the same without a document
        bool globalNames;
    };
    // Casts a plain number to the kind, so the table can walk through 0 to 18 without a gap,
    // including kinds that are labelled by their number alone.
    auto kind = [](const char* label, int k) {
        return new design::DesignHandlesAcceptor(label, DesignElementKinds::Kind(k));
    };
    // clang-format off
    const Case cases[] = {
        {"ports",            kind("Ports", 0),                                          "11", "00", false},
        {"modules",          kind("Modules", 1),                                        "01", "00", false},
        {"hier. channels",   kind("Hierarchical Channels", 2),                          "11", "00", false},
        {"prim. channels",   kind("Primitive Channels", 3),                             "11", "00", false},
        {"other: always",    kind("Other", 4),                                          "11", "11", false},
        {"processes",        kind("Processes", 5),                                      "11", "00", false},
        {"top module",       kind("Top", 6),                                            "11", "11", false},
        {"exports",          kind("Exports", 7),                                        "11", "00", false},
        {"channels",         kind("Channels", 8),                                       "11", "00", false},
        {"interfaces",       kind("Interfaces", 9),                                     "11", "00", false},
        {"events",           kind("Events", 10),                                        "11", "00", false},
        {"attributes",       kind("Attributes", 11),                                    "11", "00", false},
        {"initiators",       kind("Sockets", 12),                                       "11", "00", false},
        {"targets",          kind("Sockets", 13),                                       "11", "00", false},
        {"kind 14",          kind("14", 14),                                            "11", "11", false},
        {"kind 15",          kind("15", 15),                                            "11", "11", false},
        {"socket pairs",     kind("Pairs", 16),                                         "11", "11", false},
        {"registers",        kind("Registers", 17),                                     "11", "00", false},
        {"kind 18",          kind("18", 18),                                            "11", "11", false},
        {"module acceptor",  new design::ModuleHandlesAcceptor("Modules"),              "01", "00", false},
        {"hier. acceptor",   new design::HierChannelHandlesAcceptor("H"),               "11", "00", false},
        {"socket attrs",     new design::SocketAttributesHandlesAcceptor("D", true),    "11", "00", false},
        {"sockets",          new design::TLMSocketsHandlesAcceptor("Sockets"),          "11", "00", false},
        {"stack",            new design::CurrentStackHandlesAcceptor("Stack"),          "11", "11", false},
        {"indexed indexes",  new design::IndexedElementsHandlesAcceptor("a[0:99]", false), "11", "10", false},
        {"indexed elements", new design::IndexedElementsHandlesAcceptor("v[0:99]", true),  "11", "10", false},
        {"bindings",         new design::CodeHandlesAcceptor<sc::BindingHandle>("Bindings"),                "01", "01", true},
        {"socket bindings",  new design::CodeHandlesAcceptor<sc::TLMSocketBindingHandle>("Socket Bindings"), "01", "01", true},
        {"variables",        new design::CodeHandlesAcceptor<sc::VariableHandle>("Local Variables"),        "01", "01", false},
        {"parameters",       new design::CodeHandlesAcceptor<sc::ParameterHandle>("Parameters"),            "01", "01", false},
        {"code attributes",  new design::CodeHandlesAcceptor<sc::AttributeHandle>("Attributes"),            "11", "11", false},
        {"globals",          new design::CodeHandlesAcceptor<sc::GlobalVariableHandle>("Global Variables"), "11", "00", false},
        {"base classes",     new design::CodeHandlesAcceptor<sc::BaseClassHandle>("Base Classes"),          "11", "00", false},
        {"methods",          new design::CodeHandlesAcceptor<sc::MethodHandle>("Methods"),                  "11", "00", false},
        {"indexes",          new design::CodeHandlesAcceptor<sc::IndexHandle>("Indexes"),                   "01", "00", false},
        {"dereferences",     new design::CodeHandlesAcceptor<sc::DerefHandle>("Dereferenced"),              "01", "00", false},
        {"fields",           new design::CodeHandlesAcceptor<sc::FieldHandle>("Fields"),                    "11", "00", false},
    };
    // clang-format on
    auto flags = [](ChildHandleAcceptor* acceptor, Document* in) {
        // Both flags start as true, so "11" is also the result for an acceptor that leaves them
        // alone. A "0" can only come from a flag that was written.
        bool folder = true;
        bool items = true;
        acceptor->getShowFlags(in, folder, items);
        // The folder comes first: "01" means items shown without a folder around them, "10" a
        // folder whose items flag is off.
        return std::string(folder ? "1" : "0") + (items ? "1" : "0");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Releases the row's acceptor at the end of each pass, so the pointers in the table are
        // dangling once the loop is done and the checks below make acceptors of their own.
        ObjRef<ChildHandleAcceptor> acceptor(c.acceptor);
        EXPECT_EQ(flags(acceptor, document), c.defaults);
        // A missing document is not the same as defaults: ports go from "11" to "00", bindings
        // stay at "01" because no option governs them, and indexed elements keep the folder but
        // lose the items with "10".
        EXPECT_EQ(flags(acceptor, nullptr), c.noDocument);
        EXPECT_EQ(acceptor->shouldHaveGlobalName(), c.globalNames);
    }

    // Each option reaches its acceptor alone: items off, then folder on
    // for the folders that are off by default.
    typedef design::Interfaces I;
    // Made before the options are turned, so the results below also show that the flags are worked
    // out at each call and not kept from construction.
    ObjRef<ChildHandleAcceptor> methods(new design::CodeHandlesAcceptor<sc::MethodHandle>("M"));
    ObjRef<ChildHandleAcceptor> modules(new design::ModuleHandlesAcceptor("Modules"));
    ObjRef<ChildHandleAcceptor> derefs(new design::CodeHandlesAcceptor<sc::DerefHandle>("D"));
    I::setBooleanToModel(document, I::DesignShowMethods, false);
    I::setBooleanToModel(document, I::ShowModulesFolder, true);
    I::setBooleanToModel(document, I::DesignShowDerefsFolder, true);
    // Only the items flag falls, from "11" to "10". For modules and dereferences it is the folder
    // flag that rises, from "01" to "11".
    EXPECT_EQ(flags(methods, document), "10");
    EXPECT_EQ(flags(modules, document), "11");
    EXPECT_EQ(flags(derefs, document), "11");
    ObjRef<ChildHandleAcceptor> fields(new design::CodeHandlesAcceptor<sc::FieldHandle>("F"));
    // Fields have options of their own that were not touched, so they must still show the default
    // after the three changes above.
    EXPECT_EQ(flags(fields, document), "11");
}

// A folder passes its acceptor's answers on; without acceptor both flags
// stay true and it has no label. The socket folder dissolves itself.
TEST_F(AcceptorsTest, FoldersAnswerThroughTheirAcceptors) {
    load(kDesign);
    const Handle* top = node("top");
    ObjRef<design::HandleFolderNodeObject> modules(new design::HandleFolderNodeObject(
        nullptr, top, new design::ModuleHandlesAcceptor("Modules"), 0));
    ObjRef<design::HandleFolderNodeObject> bare(
        new design::HandleFolderNodeObject(nullptr, top, nullptr, 1));
    ObjRef<design::SocketFolderNodeObject> sockets(
        new design::SocketFolderNodeObject(nullptr, top, "Socket Bindings", 2));
    // The three folders below share these variables, and the order matters. The modules folder
    // leaves both false, so the folder without acceptor has to set them to true itself, and the
    // socket folder then starts from true and must clear the folder flag.
    bool folder = true;
    bool items = true;
    modules->getShowFlags(nullptr, folder, items);
    EXPECT_FALSE(folder || items);
    bare->getShowFlags(nullptr, folder, items);
    EXPECT_TRUE(folder && items);
    EXPECT_TRUE(bare->getName().isNull());
    EXPECT_FALSE(bare->shouldHaveGlobalName());
    // Given only a label, the socket folder answers "01" and asks for global names, the same as
    // the acceptor for socket bindings in the table of flags.
    sockets->getShowFlags(nullptr, folder, items);
    EXPECT_FALSE(folder);
    EXPECT_TRUE(items);
    EXPECT_TRUE(sockets->shouldHaveGlobalName());
    // Having children does not depend on the show flags: this folder got false for both without a
    // document, yet top.sub still counts.
    EXPECT_TRUE(modules->hasChildren());
    EXPECT_EQ(systemc_test::text(modules->getName()), "Modules");
}

}  // namespace
}  // namespace design_tree_test
