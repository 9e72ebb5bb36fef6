// Variable objects and the stack: the trees and their updates, the fetching
// of children and its guards, the session's roots (sending, removing,
// updates, saving and loading), and the changes of the stack.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdb/GdbTestSupport.h"
#include "gdb/VarObj.h"
#include "support/Files.h"
#include "support/ThrownText.h"

namespace gdb_test {
namespace {

using _jyx_telva_gdb::GdbFrame;
using _jyx_telva_gdb::GdbStack;
using _jyx_telva_gdb::GdbStatus;
using _jyx_telva_gdb::RootVarObj;
using _jyx_telva_gdb::RootVarObjListener;
using _jyx_telva_gdb::VarObj;
using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::String;

class CountingRootListener : public RootVarObjListener {
  public:
    void fire(const Event&) override { ++events; }
    int events = 0;
};

struct Collector : _jyx_telva_utl::OutIterator<VarObj*> {
    void push(VarObj* node) override { nodes.push_back(node); }
    std::vector<VarObj*> nodes;
};

// The expressions of the nodes.
std::string expressions(const std::vector<VarObj*>& nodes) {
    std::string text;
    for (VarObj* node : nodes)
        text += std::string(text.empty() ? "" : " ") + node->getExpression().c_str();
    return text;
}

class VarObjTest : public CompanionSessionTest {
  protected:
    // An open session whose program is stopped: children may be fetched.
    void openStopped() {
        openSession();
        session->setStatus(GdbStatus{true, false, true});
        newRequests();
    }

    // The companion answers every request with `answer` from now on.
    void answerWith(const std::string& answer) {
        inCompanion(("set ::v2::gdb::answer {" + answer + "}").c_str());
    }

    ObjRef<RootVarObj> newRoot(const char* expression,
                               RootVarObj::LifeTime life = RootVarObj::Permanent) {
        return ObjRef<RootVarObj>(new RootVarObj(session, life, expression, "natural"));
    }
};

TEST_F(VarObjTest, ANewRootAndItsSavedForm) {
    ObjRef<RootVarObj> root = newRoot("a.b");
    EXPECT_EQ(std::string(root->getName().c_str()).rfind("v2varobj", 0), 0u)
        << root->getName().c_str();
    EXPECT_STREQ(root->getExpression().c_str(), "a.b");
    EXPECT_STREQ(root->getFormat().c_str(), "natural");
    EXPECT_EQ(root->getData().position4Flag, 1);
    EXPECT_EQ(root->getData().position6Integer, 0);
    EXPECT_FALSE(root->areValuesMeaningful());
    EXPECT_TRUE(root->isRequestPending());
    EXPECT_FALSE(root->isForSmallHelp());
    EXPECT_TRUE(root->isValueReady());
    EXPECT_EQ(root->getRoot(), root.operator->());
    EXPECT_EQ(text(root->save()), "a.b natural {}");

    // Restored roots: permanent, meaningful, a fresh name, extra kept.
    ObjRef<RootVarObj> restored(RootVarObj::restore(TclObject("x.y hexadecimal {e f}"), session));
    EXPECT_FALSE(restored->isTemporary());
    EXPECT_TRUE(restored->areValuesMeaningful());
    EXPECT_NE(restored->getName(), root->getName());
    EXPECT_EQ(text(restored->save()), "x.y hexadecimal {e f}");
    ObjRef<RootVarObj> shortForm(RootVarObj::restore(TclObject("x.y natural"), session));
    EXPECT_STREQ(shortForm->getExtra().c_str(), "");

    // equal: the session, lifetime, extra, expression and format.
    ObjRef<RootVarObj> same(RootVarObj::restore(TclObject("a.b natural"), session));
    ObjRef<RootVarObj> temporary = newRoot("a.b", RootVarObj::Temporary);
    ObjRef<RootVarObj> other(RootVarObj::restore(TclObject("a.b natural"), nullptr));
    EXPECT_TRUE(root->equal(root));
    EXPECT_FALSE(root->equal(nullptr));
    EXPECT_TRUE(root->equal(same)) << "names differ, the rest is the same";
    EXPECT_FALSE(root->equal(temporary));
    EXPECT_FALSE(root->equal(other)) << "another session";
    EXPECT_FALSE(same->equal(shortForm));

    // bePermanent: the session's listeners hear of it once.
    listener->clear();
    temporary->bePermanent();
    temporary->bePermanent();
    EXPECT_EQ(listener->events, "varobjs");
    EXPECT_FALSE(temporary->isTemporary());
}

TEST_F(VarObjTest, UpdatesOfATree) {
    openStopped();
    ObjRef<RootVarObj> root = newRoot("r");
    ObjRef<CountingRootListener> watcher(new CountingRootListener);
    root->addListener(watcher);
    const std::string name = root->getName().c_str();

    // Children from the debugger: two with the same expression.
    answerWith("{" + name + ".a a natural 1 {1 {}} 1 2 0 int} {" + name + ".b b natural 2} {" +
               name + ".a a natural 3}");
    Collector children;
    root->getChildren(children);
    EXPECT_EQ(newRequests(),
              std::vector<std::string>{"::v2::gdb::gui_tcl_call {::v2::gdb::get_varobj_children " +
                                       name + "} 1"});
    ASSERT_EQ(expressions(children.nodes), "a b a");
    EXPECT_TRUE(root->areChildrenFetched());
    VarObj* a = children.nodes[0];
    EXPECT_EQ(a->getParent(), root.operator->());
    EXPECT_EQ(a->getRoot(), root.operator->());
    EXPECT_EQ(a->getData().position4Flag, 0);
    EXPECT_TRUE(a->getData().position5Flag);
    EXPECT_EQ(a->getData().position6Integer, 2);
    EXPECT_STREQ(a->getData().position8Text.c_str(), "int");
    // Defaults of the missing positions.
    VarObj* b = children.nodes[1];
    EXPECT_EQ(b->getData().position4Flag, 1);
    EXPECT_FALSE(b->getData().position5Flag);
    EXPECT_EQ(b->getData().position6Integer, -1);
    EXPECT_EQ(b->getData().position7Long, 0);
    EXPECT_TRUE(b->getData().position8Text.isNull());

    // Lookups: an empty path or component is the node itself; the first of
    // two children with the same expression.
    EXPECT_EQ(root->findDescendant(TclObject(""), 0), root.operator->());
    EXPECT_EQ(root->findDescendant(TclObject("a {}"), 1), root.operator->());
    EXPECT_EQ(root->findDescendant(TclObject("a"), 0), a);
    EXPECT_EQ(root->findDescendant(TclObject("c"), 0), nullptr);

    // Fetched again: nothing asked.
    Collector again;
    root->getChildren(again);
    EXPECT_TRUE(newRequests().empty());
    EXPECT_EQ(expressions(again.nodes), "a b a");

    // "-1": not meaningful, the tree stays, the listeners hear of it.
    root->updateTree(TclObject("-1"));
    EXPECT_FALSE(root->areValuesMeaningful());
    EXPECT_TRUE(root->areChildrenFetched());
    EXPECT_EQ(watcher->events, 1);
    // Empty: meaningful, nothing else.
    root->updateTree(TclObject(""));
    EXPECT_TRUE(root->areValuesMeaningful());
    EXPECT_EQ(root->getChildCount(), 3);
    EXPECT_EQ(watcher->events, 2);
    // A record for a child not fetched is ignored; one for a fetched child
    // replaces it (dropping its own children); the text of another fetched
    // one stays.
    root->updateTree(listOf({listOf({(name + ".a.x").c_str(), "x", "natural", "9"}),
                             listOf({(name + ".b").c_str(), "b", "natural", "20"})}));
    EXPECT_STREQ(b->getData().position3Text.c_str(), "20");
    EXPECT_STREQ(a->getData().position3Text.c_str(), "1");
    EXPECT_EQ(watcher->events, 3);
    // A record for the root drops the whole tree: the next fetch asks.
    root->updateTree(listOf({listOf({name.c_str(), "r", "natural", "{a = 1}"})}));
    EXPECT_FALSE(root->areChildrenFetched());
    EXPECT_EQ(root->getChildCount(), 0);
    EXPECT_STREQ(root->getData().position3Text.c_str(), "{a = 1}");
    answerWith("{" + name + ".c c natural 5}");
    Collector fresh;
    root->getChildren(fresh);
    EXPECT_EQ(expressions(fresh.nodes), "c");
    EXPECT_EQ(newRequests().size(), 1u);

    // Once fetched, the children come without the debugger, also when it
    // has gone.
    session->close(GdbSession::KeepGdb);
    Collector stored;
    root->getChildren(stored);
    EXPECT_EQ(expressions(stored.nodes), "c");
}

TEST_F(VarObjTest, FetchingNeedsAStoppedLiveTarget) {
    openStopped();
    ObjRef<RootVarObj> root = newRoot("r");
    // clang-format off
    const struct {
        const char* name;
        GdbStatus status;
        bool ipcBusy;
    } refused[] = {
        {"not alive",       {false, false, false}, false},
        {"no target",       {true,  false, false}, false},
        {"running",         {true,  true,  true},  false},
        {"in a remote call", {true, false, true},  true},
    };
    // clang-format on
    for (const auto& c : refused) {
        session->setStatus(c.status);
        if (c.ipcBusy) callback("::gdb::ipc_busy_callback", "");
        Collector nodes;
        root->getChildren(nodes);
        EXPECT_TRUE(nodes.nodes.empty()) << c.name;
        EXPECT_FALSE(root->areChildrenFetched()) << c.name;
        if (c.ipcBusy) callback("::gdb::ipc_idle_callback", "");
    }
    EXPECT_TRUE(newRequests().empty());
    // A failing fetch throws the debugger's error and leaves the node
    // unfetched.
    session->setStatus(GdbStatus{true, false, true});
    inCompanion("proc ::v2::gdb::gui_tcl_call {e w} {error {No frame selected.}}");
    Collector nodes;
    EXPECT_EQ(testsupport::thrownText([&] { root->getChildren(nodes); }), "No frame selected.\n");
    EXPECT_FALSE(root->areChildrenFetched());
    // A dead root: nothing ready, nothing fetched.
    ObjRef<RootVarObj> dead = newRoot("d");
    answerWith("");
    inCompanion("proc ::v2::gdb::gui_tcl_call {e w} {return $::v2::gdb::answer}");
    answerWith("{" + std::string(dead->getName().c_str()) + ".k k natural 1}");
    Collector kept;
    dead->getChildren(kept);
    ASSERT_EQ(kept.nodes.size(), 1u);
    ObjRef<VarObj> child(kept.nodes[0]);
    dead = nullptr;
    _jyx_telva_object::Finalizer::run();
    EXPECT_FALSE(child->isValueReady());
    EXPECT_FALSE(child->isValueMeaningful());
    Collector none;
    child->getChildren(none);
    EXPECT_TRUE(none.nodes.empty());
}

TEST_F(VarObjTest, DispatchVisitsFetchedNodesDepthFirst) {
    openStopped();
    ObjRef<RootVarObj> root = newRoot("r");
    const std::string name = root->getName().c_str();
    answerWith("{" + name + ".a a} {" + name + ".b b}");
    Collector top;
    root->getChildren(top);
    answerWith("{" + name + ".a.x x}");
    Collector below;
    top.nodes[0]->getChildren(below);
    struct Order : VarObj::Visitor {
        void enter(VarObj* node) override {
            text += "+" + std::string(node->getExpression().c_str());
        }
        void leave(VarObj* node) override {
            text += "-" + std::string(node->getExpression().c_str());
        }
        std::string text;
    } order;
    root->dispatch(order);
    EXPECT_EQ(order.text, "+r+a+x-x-a+b-b-r");
}

TEST_F(VarObjTest, TheSessionsRoots) {
    openSession();
    newRequests();
    // Without a target a root waits; the IPC-idle callback after the
    // program exists sends it.
    ObjRef<RootVarObj> root = newRoot("gRecord");
    listener->clear();
    session->addRootVarObj(root);
    EXPECT_EQ(listener->events, "varobjs");
    EXPECT_TRUE(root->isRequestPending());
    EXPECT_TRUE(newRequests().empty());
    callback("::gdb::busy_callback", "1");
    callback("::gdb::ipc_idle_callback", "");
    EXPECT_FALSE(root->isRequestPending());
    EXPECT_EQ(newRequests().size(), 1u);

    // The update callback: unknown names are ignored, a root's update
    // reaches it.
    const std::string name = root->getName().c_str();
    listener->clear();
    EXPECT_EQ(callback("::gdb::update_varobjs", "{nosuch -1}"), "");
    EXPECT_EQ(listener->events, "");
    callback("::gdb::update_varobjs", "{" + name + " {{" + name + " gRecord natural {id = 7}}}}");
    EXPECT_EQ(listener->events, "varobjs smallhelp");
    EXPECT_TRUE(root->areValuesMeaningful());
    listener->clear();
    callback("::gdb::update_varobjs", "{" + name + " -1}");
    EXPECT_FALSE(root->areValuesMeaningful());
    EXPECT_EQ(listener->events, "varobjs smallhelp");

    // A root that an update renames "v2sh...": sent by the small-help road
    // from then on; one update of it tells only the small help, two tell
    // both.
    ObjRef<RootVarObj> help = newRoot("help");
    help->updateTree(listOf({listOf({"v2sh1", "help", "natural", "3"})}));
    ASSERT_TRUE(help->isForSmallHelp());
    listener->clear();
    session->addRootVarObj(help);
    EXPECT_EQ(listener->events, "");
    EXPECT_EQ(newRequests(), std::vector<std::string>{
                                 "::v2::gdb::gui_tcl_call {eval ::v2::gdb::Simulator::"
                                 "do_on_current_simulator {add_small_help_request {v2sh1 help "
                                 "natural {}}}} 0"});
    callback("::gdb::update_varobjs", "{v2sh1 {}}");
    EXPECT_EQ(listener->events, "smallhelp");
    listener->clear();
    callback("::gdb::update_varobjs", "{v2sh1 {}} {v2sh1 -1}");
    EXPECT_EQ(listener->events, "varobjs smallhelp");

    // A small-help root whose sending fails: no event, the failure again.
    ObjRef<RootVarObj> failing = newRoot("f");
    failing->updateTree(listOf({listOf({"v2sh2", "f", "natural", "3"})}));
    inCompanion("proc ::v2::gdb::gui_tcl_call {e w} {error {No simulator.}}");
    listener->clear();
    EXPECT_EQ(testsupport::thrownText([&] { session->addRootVarObj(failing); }), "No simulator.\n");
    EXPECT_EQ(listener->events, "");
    EXPECT_TRUE(failing->isRequestPending());
    // An ordinary root whose sending fails: the event, then the failure.
    ObjRef<RootVarObj> plain = newRoot("p");
    EXPECT_EQ(testsupport::thrownText([&] { session->addRootVarObj(plain); }), "No simulator.\n");
    EXPECT_EQ(listener->events, "varobjs");
    inCompanion("proc ::v2::gdb::gui_tcl_call {e w} {return $::v2::gdb::answer}");

    // Removing: a temporary root tells nothing; RemovePermanent keeps the
    // temporary ones, sends the rest's names and always tells.
    ObjRef<RootVarObj> temporary = newRoot("t", RootVarObj::Temporary);
    session->addRootVarObj(temporary);
    newRequests();
    listener->clear();
    session->removeRootVarObj(temporary);
    EXPECT_EQ(listener->events, "");
    session->removeAllRootVarObjs(GdbSession::RemoveAll);
    newRequests();
    session->addRootVarObj(temporary);
    newRequests();
    listener->clear();
    session->removeAllRootVarObjs(GdbSession::RemovePermanent);
    EXPECT_EQ(listener->events, "varobjs");
    EXPECT_EQ(newRequests(),
              std::vector<std::string>{"::v2::gdb::gui_tcl_call {::v2::gdb::delete_varobjs {}} 1"});
    struct Roots : _jyx_telva_utl::OutIterator<RootVarObj*> {
        void push(RootVarObj* root) override { roots.push_back(root); }
        std::vector<RootVarObj*> roots;
    } roots;
    session->getRootVarObjs(roots);
    EXPECT_EQ(roots.roots, std::vector<RootVarObj*>{temporary.operator->()});

    // Deletions refused while ipcBusy go out with the IPC-idle callback.
    callback("::gdb::ipc_busy_callback", "");
    session->removeRootVarObj(temporary);
    EXPECT_TRUE(newRequests().empty());
    callback("::gdb::ipc_idle_callback", "");
    EXPECT_EQ(newRequests(),
              std::vector<std::string>{"::v2::gdb::gui_tcl_call {::v2::gdb::delete_varobjs " +
                                       std::string(temporary->getName().c_str()) + "} 1"});
}

TEST_F(VarObjTest, SaveAndLoadWithoutDuplicates) {
    ObjRef<RootVarObj> first = newRoot("a");
    ObjRef<RootVarObj> second(RootVarObj::restore(TclObject("b hexadecimal {x y}"), session));
    session->addRootVarObj(first);
    session->addRootVarObj(second);
    const std::string file = directory.path("roots.tcl");
    session->storeData(file.c_str());
    EXPECT_EQ(readFile(file), "{a natural {}} {b hexadecimal {x y}}");
    // Loaded twice into a session without roots: each root once.
    session->removeAllRootVarObjs(GdbSession::RemoveAll);
    session->loadData(file.c_str());
    session->loadData(file.c_str());
    EXPECT_EQ(text(session->saveRootVarObjs()), "{a natural {}} {b hexadecimal {x y}}");
    // A saved form equal to none of the roots is added.
    testsupport::writeFile(directory.path("more.tcl"), "{a natural {}} {c natural {}}");
    session->loadData(directory.path("more.tcl").c_str());
    EXPECT_EQ(text(session->saveRootVarObjs()),
              "{a natural {}} {b hexadecimal {x y}} {c natural {}}");
    // Missing, empty and damaged files load nothing.
    testsupport::writeFile(directory.path("empty.tcl"), "");
    testsupport::writeFile(directory.path("damaged.tcl"), "{a natural");
    for (const char* name : {"missing.tcl", "empty.tcl", "damaged.tcl"}) {
        session->loadData(directory.path(name).c_str());
    }
    EXPECT_EQ(session->saveRootVarObjs().getElementCount(), 3);
    // A file that cannot be written is not reported.
    session->storeData(directory.path("never-made/roots.tcl").c_str());
}

TEST(GdbStackTest, Changes) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    // clang-format off
    const struct {
        const char* before;
        const char* frames;
        int kept;
        const char* after;
    } cases[] = {
        {"a b c", "x",     0,  "x"},        // kept 0: the whole stack
        {"a b c", "x y",   1,  "x y c"},
        {"a b c", "x",     2,  "x b c"},
        {"a b c", "x",     3,  "x a b c"},  // kept = count: in front
        {"a b c", "x",     9,  "x a b c"},
        {"a b c", "",      3,  "a b c"},
        {"a b c", "x",     -4, "x"},
        {"",      "x y",   0,  "x y"},
    };
    // clang-format on
    for (const auto& c : cases) {
        GdbStack stack;
        stack.change(TclObject(c.before), 0);
        stack.change(TclObject(c.frames), c.kept);
        EXPECT_EQ(text(stack.getFrames()), c.after)
            << c.before << " / " << c.frames << " " << c.kept;
    }
    GdbStack stack;
    stack.change(TclObject("a b"), 0);
    stack.change(TclObject(), 0);
    EXPECT_EQ(text(stack.getFrames()), "a b") << "null changes nothing";
    EXPECT_EQ(testsupport::thrownText([&] { stack.change(TclObject("{x"), 0); }),
              "unmatched open brace in list\n");
    EXPECT_EQ(text(stack.getFrames()), "a b");
    stack.change(TclObject("{7 0x10 f /a.c 12} {7 0x20}"), 0);
    GdbFrame frame = stack.getFrame(0);
    EXPECT_STREQ(frame.function.c_str(), "f");
    EXPECT_STREQ(frame.file.c_str(), "/a.c");
    EXPECT_EQ(frame.line, 12);
    EXPECT_STREQ(frame.address.c_str(), "0x10");
    GdbFrame shortFrame = stack.getFrame(1);
    EXPECT_TRUE(shortFrame.function.isNull());
    EXPECT_EQ(shortFrame.line, 0);
    EXPECT_TRUE(stack.getFrame(5).address.isNull());
}

}  // namespace
}  // namespace gdb_test
