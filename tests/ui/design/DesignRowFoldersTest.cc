// The folders a design row makes: which, in which order, at which
// positions, of which class, and hasChildren without making them; the
// root row's columns and the tree's order of design-node siblings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "systemc/DesignNodeHandle.h"
#include "ui/design/CodeHandlesAcceptor.h"
#include "ui/design/ContainerFolders.h"
#include "ui/design/DesignTreeTestSupport.h"
#include "ui/design/IndexFolders.h"

namespace design_tree_test {
namespace {

using _jyx_telva_v2::types::build::Type;

// The folders of the row of `handle` as "label" or "label:class" for the
// folders of their own class, checking that their positions count from 0.
std::vector<std::string> foldersOf(Document* document, const std::string& path) {
    std::vector<std::string> labels;
    Tree tree = Tree::ofDocument(document);
    Node row = path.empty() ? Node(tree, Tree::getRoot(tree.token)) : Node();
    if (!path.empty()) {
        _jyx_telva_tcl::blt::TreeHolder* holder =
            document->getModel(_jyx_telva_tcl::dynamic_tree::Interfaces::Tree);
        Blt_TreeNode found = nullptr;
        holder->findNodeByFullPath(found, path.c_str(), "/");
        row = Node(tree, found);
    }
    EXPECT_FALSE(row.isNull()) << path;
    if (row.isNull()) return labels;
    int position = 0;
    for (Blt_TreeNode child = Blt_TreeFirstChild(row.node); child != nullptr;
         child = Blt_TreeNextSibling(child)) {
        auto* folder =
            dynamic_cast<design::HandleFolderNodeObjectBase*>(Node(tree, child).getNodeObject());
        if (folder == nullptr) continue;
        EXPECT_EQ(folder->getPosition(), position++)
            << systemc_test::text(folder->getFolderLabel());
        std::string label = systemc_test::text(folder->getFolderLabel());
        if (dynamic_cast<design::SocketFolderNodeObject*>(folder)) label += ":socket";
        if (dynamic_cast<design::StlRootFieldsFolderNodeObject*>(folder)) label += ":container";
        if (dynamic_cast<design::IndexesRootFolderNodeObject*>(folder)) label += ":indexes";
        if (dynamic_cast<design::MBDynamicProcessRootFolderNodeObject*>(folder)) label += ":mb";
        labels.push_back(label);
    }
    return labels;
}

typedef std::vector<std::string> Labels;

// Every kind of design-node child of a module, each once.
const char kAllKinds[] =
    "design D separator .\n"
    "module top top type 3Top\n"
    "module top.sub sub parent top\n"
    "port top.p p parent top sub 1 bind top.sig\n"
    "port top.p8 p8 parent top sub 8\n"
    "export top.e e parent top bind top.sig\n"
    "export top.et et parent top tlm 1\n"
    "isocket top.is is parent top\n"
    "tsocket top.ts ts parent top\n"
    "register top.r r parent top\n"
    "module top.bus bus parent top hchannel hc\n"
    "hchannel hc bus iface 0x1000 module top.bus\n"
    "prim top.sig sig parent top sub 1\n"
    "channel top.ch ch parent top\n"
    "process top.run run parent top ptype 3\n"
    "event top.ev ev parent top\n"
    "attribute top.at at parent top\n"
    "process mbp mbp ptype 3 mb\n";

struct FolderCase {
    const char* name;
    const char* description;
    const char* row;  // SystemC path of the row's handle; "" for the design root
    Labels folders;
};

// clang-format off
const FolderCase kFolderCases[] = {
    {"every design kind under a module", kAllKinds, "top",
     {"Modules", "Ports", "Exports", "Sockets", "Registers", "Hierarchical Channels",
      "Primitive Channels", "Channels", "Processes", "Events", "Attributes"}},
    {"ports of sub-kind 8 and TLM exports make no folder",
     "design D separator .\nmodule top top\n"
     "port top.p8 p8 parent top sub 8\nexport top.et et parent top tlm 1\n"
     "process top.run run parent top\n",
     "top", {"Processes"}},
    {"a hierarchical channel alone makes no Modules folder",
     "design D separator .\nmodule top top\n"
     "module top.bus bus parent top hchannel hc\nhchannel hc bus iface 0x1000 module top.bus\n",
     "top", {"Hierarchical Channels"}},
    {"socket attributes come first and replace Attributes",
     "design D separator .\nmodule top top\n"
     "isocket top.s s parent top attr top.a1 attr top.a2 attr top.a3\n"
     "attribute top.a1 txPhase parent top.s sub 2\n"
     "attribute top.a2 data parent top.s sub 2\n"
     "attribute top.a3 plain parent top.s\n",
     "top.s", {"Data Structure", "Phase and Status"}},
    {"a socket with pairs and port bindings gets the socket folder",
     "design D separator .\nmodule top top\n"
     "isocket top.i i parent top bind top.sig pairs P\n"
     "tsocket top.t t parent top pairs P\n"
     "prim top.sig sig parent top sub 1\n"
     "pair P initiator top.i target top.t\n",
     "top.i", {"Socket Bindings:socket"}},
    {"pairs alone: the code-item Socket Bindings",
     "design D separator .\nmodule top top\n"
     "isocket top.i i parent top pairs P\n"
     "tsocket top.t t parent top pairs P\n"
     "pair P initiator top.i target top.t\n",
     "top.t", {"Socket Bindings"}},
    {"port bindings alone: Bindings",
     "design D separator .\nmodule top top\n"
     "port top.p p parent top sub 1 bind top.sig\nprim top.sig sig parent top sub 1\n",
     "top.p", {"Bindings"}},
    {"the design root lists its MB dynamic processes last", kAllKinds, "",
     {"Modules", "Processes", "MB Dynamic Processes:mb"}},
};
// clang-format on

class DesignRowFoldersTest : public DesignTreeTest {};

TEST_F(DesignRowFoldersTest, FoldersByKindInTheirOrder) {
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(c.name);
        load(c.description);
        const Handle* handle = std::string(c.row).empty()
                                   ? static_cast<const Handle*>(introspection->getDesignRoot())
                                   : node(c.row);
        ASSERT_NE(handle, nullptr);
        if (std::string(c.row).empty()) {
            // The run adds MB dynamic processes under the root's MB root.
            const auto* root = introspection->getDesignRoot();
            ASSERT_NE(
                root->addMBDynamicProcess(
                    introspection->getDesignNodeBySystemCPath(String("mbp"))->getDesignElement()),
                nullptr);
        }
        auto* root = new design::HandleNodeObject(nullptr, handle);
        Document* document = makeTree(root);
        EXPECT_EQ(foldersOf(document, ""), c.folders) << shape(document);
        // The test mode answers the same without making anything.
        ObjRef<design::HandleNodeObject> probe(new design::HandleNodeObject(nullptr, handle));
        EXPECT_EQ(probe->hasChildren(), !c.folders.empty());
        EXPECT_EQ(probe->getNodeId(), -1);
        releaseAll();
    }
}

// A module of a class with a base, plain, array and pointer fields and a
// method: the code folders after the design ones; an array field opens into
// "Indexes", a pointer into "Dereferenced", an int into nothing.
TEST_F(DesignRowFoldersTest, CodeFoldersOfATypedModule) {
    TypesBuilder& b = typesBuilder();
    b.pointer("Pi", "i");
    b.array("A4_i", "i", 0, 3);
    b.pointer("P3Top", "3Top");
    b.functionType("FvP3TopE", "v", {"P3Top"});
    b.compound(Type::kClass, "4Base", "Base", 4).field("b", "i", 0).done();
    b.compound(Type::kClass, "11mb_registerIjE", "mb_register<unsigned int>", 4)
        .field("m_value", "i", 0)
        .done();
    b.compound(Type::kClass, "3Sub", "Sub", 8)
        .field("reg", "11mb_registerIjE", 0)
        .field("x", "i", 4)
        .done();
    b.compound(Type::kClass, "3Top", "Top", 48)
        .base("4Base", _jyx_telva_v2::types::build::Bytes{0x23, 0x00})
        .field("count", "i", 4)
        .field("arr", "A4_i", 8)
        .field("ptr", "Pi", 24)
        .field("sub", "3Sub", 28)
        .field("r", "11mb_registerIjE", 36)
        .method("run", "FvP3TopE", 0x127, "_ZN3Top3runEv")
        .done();
    load(
        "design D separator .\n"
        "module top top type 3Top addr 0x1000\n"
        "process top.p p parent top ptype 3\n");
    _jyx_telva_object::ConstObjRef<Handle> top(node("top"));
    Document* document = makeTree(top);
    // A register member makes "Registers" under a design node.
    EXPECT_EQ(foldersOf(document, ""),
              (Labels{"Registers", "Processes", "Base Classes", "Fields", "Methods"}))
        << shape(document);
    releaseAll();

    struct Member {
        const char* name;
        Labels folders;
    };
    const Member members[] = {
        {"arr", {"Indexes:indexes"}},
        {"ptr", {"Dereferenced"}},
        {"count", {}},
        // Under a field a register makes no "Registers" folder; the other
        // member makes "Fields".
        {"sub", {"Fields"}},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        _jyx_telva_object::ConstObjRef<Handle> field(top->getHandleChild(String(m.name)));
        ASSERT_NE(field, nullptr);
        // Asked first: the answer without making anything.
        ObjRef<design::HandleNodeObject> probe(new design::HandleNodeObject(nullptr, field));
        EXPECT_EQ(probe->hasChildren(), !m.folders.empty());
        Document* fieldTree = makeTree(field);
        EXPECT_EQ(foldersOf(fieldTree, ""), m.folders) << shape(fieldTree);
        releaseAll();
    }
}

// The folders list the accepted children in the handle's order, each as a
// design row of the folder's handle's child; the tree keeps that order.
TEST_F(DesignRowFoldersTest, FoldersListTheirRowsInChildOrder) {
    load(kAllKinds);
    Document* document = makeTree(node("top"));
    for (const char* folder : {"Ports", "Exports", "Sockets", "Modules", "Hierarchical Channels"})
        open(document, folder);
    EXPECT_EQ(shape(document),
              "[Modules]{sub} [Ports]{p} [Exports]{e} [Sockets]{is ts} [Registers] "
              "[Hierarchical Channels]{bus} [Primitive Channels] [Channels] [Processes] "
              "[Events] [Attributes]");
}

// The socket-bindings folder: per socket pair the socket at the other end,
// then the forward and the backward interface, those that are set.
TEST_F(DesignRowFoldersTest, SocketFolderShowsTheOtherEndAndTheInterfaces) {
    load(
        "design D separator .\nmodule top top\n"
        "isocket top.i i parent top bind top.sig pairs P pairs Q\n"
        "tsocket top.t t parent top bind top.sig pairs P\n"
        "tsocket top.u u parent top pairs Q\n"
        "prim top.sig sig parent top sub 1\n"
        "channel top.fw fw parent top\n"
        "channel top.bw bw parent top\n"
        "channel top.fw2 fw2 parent top\n"
        "pair P initiator top.i target top.t forward top.fw backward top.bw\n"
        "pair Q initiator top.i target top.u forward top.fw2\n");
    struct Case {
        const char* socket;
        const char* shape;
    };
    const Case cases[] = {
        {"top.i", "[Socket Bindings]{t fw bw u fw2}"},
        {"top.t", "[Socket Bindings]{i fw bw}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.socket);
        Document* document = makeTree(node(c.socket));
        open(document, "Socket Bindings");
        EXPECT_EQ(shape(document), c.shape);
        releaseAll();
    }
}

// sc_vectors: a vector with elements is one row in the folder of its
// elements' kind, which lists its elements (they are not listed again); an
// empty one stands in "Other". A tracer's sockets are in its "Sockets".
const char kVectors[] =
    "design D separator .\n"
    "module top top\n"
    "unknown top.mem mem parent top type N7sc_core9sc_vectorI6MemoryEE\n"
    "module top.mem_0 mem_0 parent top\n"
    "module top.mem_1 mem_1 parent top\n"
    "module top.cpu cpu parent top\n"
    "unknown top.out out parent top"
    " type N7sc_core9sc_vectorINS_6sc_outIiEEEE\n"
    "port top.out_0 out_0 parent top sub 2\n"
    "port top.out_1 out_1 parent top sub 2\n"
    "unknown top.hits hits parent top"
    " type N7sc_core9sc_vectorINS_9sc_signalIiLNS_16sc_writer_policyE0EEEEE\n"
    "prim top.hits_0 hits_0 parent top sub 1\n"
    "prim top.flag flag parent top sub 1\n"
    "unknown top.none none parent top type N7sc_core9sc_vectorI6MemoryEE\n"
    "module top.tr tr parent top sub 2 hchannel hc\n"
    "hchannel hc tr iface 0x1000 module top.tr\n"
    "tsocket top.tr.target_socket target_socket parent top.tr\n"
    "isocket top.tr.initiator_socket initiator_socket parent top.tr\n";

TEST_F(DesignRowFoldersTest, AVectorIsOneRowThatListsItsElements) {
    load(kVectors);
    Document* document = makeTree(node("top"));
    for (const char* folder :
         {"Modules", "Ports", "Hierarchical Channels", "Primitive Channels", "Other"})
        open(document, folder);
    for (const char* vector : {"Modules/top.mem", "Ports/top.out", "Primitive Channels/top.hits",
                               "Hierarchical Channels/top.tr"})
        open(document, vector);
    EXPECT_EQ(shape(document),
              "[Modules]{mem{mem_0 mem_1} cpu} [Ports]{out{out_0 out_1}} "
              "[Hierarchical Channels]{tr{[Sockets]}} [Primitive Channels]{hits{hits_0} flag} "
              "[Other]{none}");
    open(document, "Hierarchical Channels/top.tr/Sockets");
    EXPECT_EQ(shape(document),
              "[Modules]{mem{mem_0 mem_1} cpu} [Ports]{out{out_0 out_1}} "
              "[Hierarchical Channels]{tr{[Sockets]{initiator_socket target_socket}}} "
              "[Primitive Channels]{hits{hits_0} flag} [Other]{none}");
    // The vector's row has rows to open; an empty one none.
    auto* vector = dynamic_cast<design::HandleNodeObject*>(objectAt(document, "Modules/top.mem"));
    ASSERT_NE(vector, nullptr);
    EXPECT_TRUE(vector->hasChildren());
    auto* none = dynamic_cast<design::HandleNodeObject*>(objectAt(document, "Other/top.none"));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->hasChildren());
}

TEST_F(DesignRowFoldersTest, ALongVectorListsItsElementsInGroups) {
    std::string description =
        "design D separator .\nmodule top top\n"
        "unknown top.v v parent top type N7sc_core9sc_vectorI1ME\n";
    for (int i = 0; i < 120; ++i)
        description +=
            "module top.v_" + std::to_string(i) + " v_" + std::to_string(i) + " parent top\n";
    load(description);
    Document* document = makeTree(node("top"));
    open(document, "Modules");
    open(document, "Modules/top.v");
    open(document, "Modules/top.v/v[100:119]");
    std::string expected = "[Modules]{v{[v[0:99]] [v[100:119]]{";
    for (int i = 100; i < 120; ++i) expected += (i > 100 ? " v_" : "v_") + std::to_string(i);
    EXPECT_EQ(shape(document), expected + "}}}");
}

// The thread a simple target socket spawns in its module when the
// simulation starts (SystemC names it b2nb_thread_N) stands behind the
// socket: a module holding such a socket lists its own processes only, and
// one holding nothing but the socket's threads has no "Processes". A
// process of that name beside no such socket is a process like any.
const char kSocketThreads[] =
    "design D separator .\n"
    "module top top\n"
    "module top.mem mem parent top\n"
    "tsocket top.mem.s s parent top.mem"
    " type N9tlm_utils20simple_target_socketI3MemLj32EN3tlm23tlm_base_protocol_typesEEE\n"
    "process top.mem.b2nb_thread_0 b2nb_thread_0 parent top.mem ptype 3\n"
    "process top.mem.fec_0 fec_0 parent top.mem ptype 0\n"
    "process top.mem.b2nb_thread_1 b2nb_thread_1 parent top.mem ptype 3\n"
    "module top.tagged tagged parent top\n"
    "tsocket top.tagged.s s parent top.tagged"
    " type N9tlm_utils27simple_target_socket_taggedI3MemLj32EN3tlm23tlm_base_protocol_typesEEE\n"
    "process top.tagged.b2nb_thread_0 b2nb_thread_0 parent top.tagged ptype 3\n"
    "module top.own own parent top\n"
    "tsocket top.own.s s parent top.own type N3tlm19tlm_target_socketILj32EEE\n"
    "process top.own.b2nb_thread_0 b2nb_thread_0 parent top.own ptype 3\n"
    "process top.own.b2nb_thread_x b2nb_thread_x parent top.own ptype 3\n";

TEST_F(DesignRowFoldersTest, ASocketsThreadsStandBehindTheSocket) {
    load(kSocketThreads);
    Document* document = makeTree(node("top"));
    open(document, "Modules");
    for (const char* module : {"Modules/top.mem", "Modules/top.tagged", "Modules/top.own"})
        open(document, module);
    for (const char* folder : {"Modules/top.mem/Processes", "Modules/top.own/Processes"})
        open(document, folder);
    EXPECT_EQ(shape(document),
              "[Modules]{mem{[Sockets] [Processes]{fec_0}} tagged{[Sockets]} "
              "own{[Sockets] [Processes]{b2nb_thread_0 b2nb_thread_x}}}");
}

// A folder whose acceptor takes none of the children shows as openable and
// opens empty.
TEST_F(DesignRowFoldersTest, AFolderThatAcceptsNothingOpensEmpty) {
    load(kAllKinds);
    const Handle* top = node("top");
    auto* folder = new design::HandleFolderNodeObject(
        nullptr, top, new design::CurrentStackHandlesAcceptor("Stack"), 0);
    Document* document = makeTree(folder);
    EXPECT_TRUE(folder->hasChildren());
    EXPECT_EQ(shape(document), "");
    folder->setColumnData();
    EXPECT_EQ(systemc_test::text(row(document, "").getColumnData("Kind")), "general_folder");
    // Without a handle a folder makes nothing either.
    releaseAll();
    auto* bare = new design::HandleFolderNodeObject(
        nullptr, nullptr, new design::ModuleHandlesAcceptor("Modules"), 0);
    document = makeTree(bare);
    EXPECT_TRUE(bare->hasChildren());
    EXPECT_EQ(shape(document), "");
}

}  // namespace
}  // namespace design_tree_test
