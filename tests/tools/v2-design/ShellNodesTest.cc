// The shell keeps the node a request reached until the next request: the
// children lists on its path stay made for the requests that follow along
// the same branch, and only that path is kept (the lists of a branch the
// shell has left go at the end of the request).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "systemc/NamespaceTestSupport.h"
#include "utl/StringBuffer.h"
#include "v2-design/DesignTool.h"

namespace {

using _jyx_telva_utl::String;
using _jyx_telva_v2::afs::AFSNode;
using _jyx_telva_v2::afs::AFSNodeCollector;
using _jyx_telva_v2::design_tool::runShellRequest;
using _jyx_telva_v2::design_tool::ShellNodes;
using _jyx_telva_v2::systemc::Handle;

class ShellNodesTest : public systemc_test::NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        load(
            "design D separator .\n"
            "module top top\n"
            "module top.a a parent top\n"
            "module top.a.x x parent top.a\n"
            "module top.a.y y parent top.a\n"
            "module top.b b parent top\n");
    }
    void TearDown() override {
        nodes.reset();
        NamespaceTest::TearDown();
    }
    // Runs one request; its answer.
    std::string request(const std::string& line) {
        _jyx_telva_utl::StringBuffer out(80);
        EXPECT_TRUE(runShellRequest(*introspection, line, out, *nodes)) << line;
        return std::string(out.getBuffer(), out.getLength());
    }
    // The children the node at `path` has made, without making any:
    // "(kind)name" each.
    std::vector<std::string> madeChildren(const char* path) {
        struct Names : AFSNodeCollector {
            std::vector<std::string> list;
            bool collect(const AFSNode* node) override {
                const Handle* h = node->getAFSHandle();
                list.push_back("(" + systemc_test::text(h->getHandleAFSKind()) + ")" +
                               systemc_test::text(h->getSimpleVisibleName()));
                return true;
            }
        } names;
        // Walked down through made lists only: a node on the way whose
        // children are not made ends the walk with nothing.
        const AFSNode* at = introspection->getAFSRootNode();
        std::string rest = path;
        while (at != nullptr && !rest.empty()) {
            const std::string piece = rest.substr(0, rest.find('.'));
            rest = rest.size() > piece.size() ? rest.substr(piece.size() + 1) : "";
            struct Find : AFSNodeCollector {
                std::string name;
                const AFSNode* found = nullptr;
                bool collect(const AFSNode* node) override {
                    if (systemc_test::text(node->getAFSHandle()->getSimpleVisibleName()) != name)
                        return true;
                    found = node;
                    return false;
                }
            } find;
            find.name = piece;
            at->getAFSChildrenWithoutCreation(find);
            at = find.found;
        }
        if (at != nullptr) at->getAFSChildrenWithoutCreation(names);
        return names.list;
    }
    // The descriptor of the node at a namespace path.
    std::string descriptor(const char* path) {
        const Handle* handle = introspection->getHandleByVisibleName(String(path));
        EXPECT_NE(handle, nullptr) << path;
        return handle == nullptr ? "" : systemc_test::text(handle->getDescriptor());
    }
    std::unique_ptr<ShellNodes> nodes{new ShellNodes};
};

TEST_F(ShellNodesTest, TheLastRequestsPathStaysMadeAndNothingElse) {
    using Names = std::vector<std::string>;
    // Each request, then what stays made: the children of the root, of
    // top and of top.a.
    struct Case {
        std::string request;
        Names root, top, a;
    };
    const Names tops = {"(module)top"};
    const Names ab = {"(module)a", "(module)b"};
    const Names xy = {"(module)x", "(module)y"};
    const Case cases[] = {
        {"describe top.a.x", tops, ab, xy},
        // A path that names nothing keeps what the shell holds.
        {"describe top.a.nothing", tops, ab, xy},
        {"list top.*", tops, ab, xy},
        // Another branch: top.a's children go.
        {"describe top.b", tops, ab, {}},
        {"resolve " + descriptor("top.a"), tops, ab, {}},
        {"resolve " + descriptor("top.a.y"), tops, ab, xy},
        {"acquire top.b", tops, ab, {}},
        {"acquire top.a.y", tops, ab, xy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        request(c.request);
        EXPECT_EQ(madeChildren(""), c.root);
        EXPECT_EQ(madeChildren("top"), c.top);
        EXPECT_EQ(madeChildren("top.a"), c.a);
    }
}

TEST_F(ShellNodesTest, ARequestAlongTheHeldBranchReachesTheSameNodes) {
    EXPECT_NE(request("describe top.a.x"), "none\n");
    const Handle* x = nodes->get();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(systemc_test::text(x->getSystemCPath()), "top.a.x");
    const AFSNode* a = x->getAFSParent();
    const AFSNode* top = a->getAFSParent();
    // The sibling hangs under the very parent objects of the first
    // request; describing the first again gives the same node.
    request("describe top.a.y");
    ASSERT_NE(nodes->get(), nullptr);
    EXPECT_EQ(nodes->get()->getAFSParent(), a);
    request("describe top.a.x");
    EXPECT_EQ(nodes->get(), x);
    EXPECT_EQ(x->getAFSParent()->getAFSParent(), top);
    // Releasing the holder releases the path.
    nodes.reset();
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_TRUE(madeChildren("").empty());
}

}  // namespace
