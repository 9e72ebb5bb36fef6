// The trace walk with counting visitors, its bounds, the handle traced in
// place of another, the acquirable answer, the analysis queries, the access
// creator and the context queries.
#include <gtest/gtest.h>

#include "access/Watch.h"
#include "afs/HandleDataFixture.h"

namespace afs_test {
namespace {

using Names = std::vector<std::string>;

class HandleTracingTest : public HandleDataTest {
  protected:
    // A module m with the int fields i and j, a sub-module s holding the
    // int field k, and what `more` adds in the children's creation steps.
    ConstObjRef<DataHandle> moduleTree(
        const types::LambdaAndType* intPath,
        std::function<void(const DataHandle*, const char*)> more = {}) {
        ConstObjRef<DataHandle> m = new DataHandle(ns->getRoot(), "module", "m");
        ConstObjRef<types::LambdaAndType> hold(intPath);
        const_cast<DataHandle*>(m.operator->())->extra = [hold, more](const DataHandle* self,
                                                                      const char* step) {
            if (more) more(self, step);
            if (std::string(step) != "design") return;
            if (self->name == "m") {
                self->add("field", "i", hold);
                self->add("field", "j", hold);
                self->add("module", "s");
            } else if (self->name == "s") {
                self->add("field", "k", hold);
            }
        };
        return m;
    }
};

// Writes every step of the walk: "pre m", "scalar m.i", "post m".
class RecordingVisitor : public systemc::TraceVisitor {
  public:
    using TraceVisitor::TraceVisitor;
    void preVisit(const systemc::Handle* h) override {
        steps.push_back("pre " + name(h));
        TraceVisitor::preVisit(h);
    }
    void postVisit(const systemc::Handle* h) override {
        steps.push_back("post " + name(h));
        TraceVisitor::postVisit(h);
    }
    void visitScalar(const systemc::Handle* h) override { steps.push_back("scalar " + name(h)); }
    static std::string name(const systemc::Handle* h) { return h->getSystemCPath().c_str(); }
    Names steps;
};

TEST_F(HandleTracingTest, TheWalkVisitsScalarsAndWrapsTheOthers) {
    ConstObjRef<DataHandle> m = moduleTree(path("i"));
    RecordingVisitor v;
    m->trace(v);
    EXPECT_EQ(v.steps, (Names{"pre m", "scalar m/i", "scalar m/j", "pre m/s", "scalar m/s/k",
                              "post m/s", "post m"}));
    EXPECT_FALSE(v.wasCut());
    // A scalar alone.
    RecordingVisitor one;
    m->getHandleChild(String("i"))->trace(one);
    EXPECT_EQ(one.steps, Names{"scalar m/i"});
}

TEST_F(HandleTracingTest, ChildrenNotTracedWithTheirParentAndCodeHandleExclusion) {
    // i is not traced with its parent; the socket t is traced without its
    // code-handle children (fields) until a non-scalar child's walk ends.
    ConstObjRef<DataHandle> m =
        moduleTree(path("i"), [this](const DataHandle* self, const char* step) {
            if (std::string(step) != "design") return;
            if (self->name == "i") return;
            if (self->name == "m") {
                DataHandle* t = const_cast<DataHandle*>(self->add("target_socket", "t"));
                t->withoutCode = true;
            }
            if (self->name == "t") {
                self->add("field", "f1", path("i"));
                self->add("module", "sub");
                self->add("field", "f2", path("i"));
            }
        });
    RecordingVisitor v;
    const_cast<DataHandle*>(static_cast<const DataHandle*>(m->getHandleChild(String("i"))))
        ->withParent = false;
    m->trace(v);
    // t comes first (added before m's own children); f1 is left out, f2 is
    // not, as the walk of sub ended before it.
    EXPECT_EQ(v.steps,
              (Names{"pre m", "pre m/t", "pre m/t/sub", "post m/t/sub", "scalar m/t/f2", "post m/t",
                     "scalar m/j", "pre m/s", "scalar m/s/k", "post m/s", "post m"}));
    EXPECT_TRUE(systemc::TraceVisitor::isCodeHandle(m->getHandleChild(String("j"))));
    EXPECT_FALSE(systemc::TraceVisitor::isCodeHandle(m.operator->()));
}

TEST_F(HandleTracingTest, APointerTakesItsStoredRangeBeforeItIsWalked) {
    // Without a range a pointer is one scalar; with one it shows elements.
    ConstObjRef<DataHandle> plain = handle("field", "q", path("Pi"));
    RecordingVisitor one;
    plain->trace(one);
    EXPECT_EQ(one.steps, Names{"scalar q"});
    ns->ranges["p"] = "0:1";
    ConstObjRef<DataHandle> p = handle("field", "p", path("Pi"));
    RecordingVisitor v;
    p->trace(v);
    EXPECT_EQ(v.steps, (Names{"pre p", "scalar p/0", "scalar p/1", "post p"}));
    EXPECT_EQ(p->getAccessType(), 32);
}

TEST_F(HandleTracingTest, TheHandleTracedInPlaceOfAnother) {
    ConstObjRef<DataHandle> a = handle("port", "a");
    ConstObjRef<DataHandle> b2 = handle("port", "b");
    ConstObjRef<DataHandle> c = handle("field", "c", path("i"));
    // a -> b -> c: the walk of a is the walk of c.
    const_cast<DataHandle*>(a.operator->())->traceable = [&](const DataHandle*) {
        return b2.operator->();
    };
    const_cast<DataHandle*>(b2.operator->())->traceable = [&](const DataHandle*) {
        return c.operator->();
    };
    EXPECT_EQ(a->getReallyTraceableHandle(), c.operator->());
    EXPECT_EQ(a->getReallyWatchableHandle(), c.operator->());
    RecordingVisitor v;
    a->trace(v);
    EXPECT_EQ(v.steps, Names{"scalar c"});
    // A chain that reaches none, and one that loops, give none and no walk.
    const_cast<DataHandle*>(c.operator->())->traceable = [](const DataHandle*) {
        return static_cast<const systemc::Handle*>(nullptr);
    };
    EXPECT_EQ(a->getReallyTraceableHandle(), nullptr);
    const_cast<DataHandle*>(c.operator->())->traceable = [&](const DataHandle*) {
        return a.operator->();
    };
    EXPECT_EQ(a->getReallyTraceableHandle(), nullptr);
    RecordingVisitor none;
    a->trace(none);
    EXPECT_TRUE(none.steps.empty());
}

TEST_F(HandleTracingTest, WalksOverSelfReferringStructuresAreBounded) {
    // Every node has two children like itself, without end.
    auto endless = [](const DataHandle* self, const char* step) {
        if (std::string(step) != "design") return;
        self->add("field", "l");
        self->add("field", "r");
    };
    ConstObjRef<DataHandle> root = handle("module", "n");
    const_cast<DataHandle*>(root.operator->())->extra = endless;
    // Depth: a walk of at most 3 below the start visits 1 + 2 + 4 + 8.
    RecordingVisitor shallow(3, 1000000);
    root->trace(shallow);
    EXPECT_TRUE(shallow.wasCut());
    EXPECT_EQ(shallow.steps.size(), 2u * 15u);
    // Visits: the walk stops for good at the count.
    RecordingVisitor few(64, 100);
    root->trace(few);
    EXPECT_TRUE(few.wasCut());
    EXPECT_EQ(std::count_if(few.steps.begin(), few.steps.end(),
                            [](const std::string& s) { return s.rfind("pre ", 0) == 0; }),
              100);
    // The defaults: 64 below the start.
    ConstObjRef<DataHandle> chain = handle("module", "c");
    const_cast<DataHandle*>(chain.operator->())->extra = [](const DataHandle* self,
                                                            const char* step) {
        if (std::string(step) == "design") self->add("field", "x");
    };
    RecordingVisitor deep;
    chain->trace(deep);
    EXPECT_TRUE(deep.wasCut());
    EXPECT_EQ(deep.steps.size(), 2u * 65u);
}

TEST_F(HandleTracingTest, AcquirableAnswersAreRemembered) {
    int walks = 0;
    ConstObjRef<DataHandle> m = moduleTree(path("i"));
    ConstObjRef<DataHandle> empty = handle("module", "e");
    const_cast<DataHandle*>(empty.operator->())->extra = [&](const DataHandle* self,
                                                             const char* step) {
        if (std::string(step) != "design") return;
        ++walks;
        // A question asked during the walk gets the answer known so far.
        EXPECT_FALSE(self->isAcquirable());
        if (self->name == "e") self->add("module", "inner");
    };
    EXPECT_TRUE(m->isAcquirable());
    EXPECT_FALSE(empty->isAcquirable());
    int after = walks;
    EXPECT_FALSE(empty->isAcquirable());
    EXPECT_EQ(walks, after) << "asked again without a walk";
    // A process is acquirable without a walk.
    ConstObjRef<DataHandle> process = handle("process", "p");
    const_cast<DataHandle*>(process.operator->())->extra = [&](const DataHandle*, const char*) {
        ++walks;
    };
    EXPECT_TRUE(process->isAcquirable());
    EXPECT_EQ(walks, after);
}

TEST_F(HandleTracingTest, QueriesByKind) {
    struct Case {
        const char* kind;
        bool analyzable;
        bool analyzableScalar;
        bool writeOnChangeSelf;
        int accessType;  // set on the handle when not 0
    };
    const Case cases[] = {
        {"module", true, false, false, 0},
        {"target_socket", true, false, false, 0},
        {"initiator_socket", true, false, false, 0},
        {"socket_pair", false, true, true, 0},
        // An attribute other than a socket attribute (TLM kind 7, tested
        // with the attribute class) is analyzable.
        {"sc_object_attribute", true, true, true, 0},
        {"port", false, false, false, 0},
        {"field", false, false, false, 0},
        // A FIFO, whose trace walk meets its fill, and its fill (its
        // "num_available", access type 13) as a scalar.
        {"fifo", true, false, false, 0},
        {"field", true, true, false, 13},
    };
    for (const Case& c : cases) {
        ConstObjRef<DataHandle> h = handle(c.kind, "h");
        if (c.accessType != 0) const_cast<DataHandle*>(h.operator->())->setAccessType(c.accessType);
        EXPECT_EQ(h->isAnalyzable(), c.analyzable) << c.kind << " " << c.accessType;
        EXPECT_EQ(h->isAnalyzableScalar(), c.analyzableScalar) << c.kind << " " << c.accessType;
        EXPECT_EQ(h->getHandleForWriteOnChange(), c.writeOnChangeSelf ? h.operator->() : nullptr)
            << c.kind;
    }
    // A base-class part of type "CommunicationChannel" below a handle.
    ConstObjRef<DataHandle> channel = handle("module", "ch");
    const_cast<DataHandle*>(channel.operator->())->extra = [this](const DataHandle* self,
                                                                  const char* step) {
        if (std::string(step) == "base" && self->name == "ch")
            self->add("base", "CommunicationChannel", path("20CommunicationChannel"));
    };
    EXPECT_TRUE(channel->canHaveTracedAttributes());
    ConstObjRef<DataHandle> plain = moduleTree(path("i"));
    EXPECT_FALSE(plain->canHaveTracedAttributes());
}

TEST_F(HandleTracingTest, OneAccessCreatorPerHandle) {
    struct CountingCreator : systemc::AccessCreator {
        using AccessCreator::AccessCreator;
        access::watch::Watch* createWatch(char radix) const override {
            radixes += radix;
            return nullptr;
        }
        access::trace::Trace* createTrace() const override {
            ++traces;
            return nullptr;
        }
        mutable std::string radixes;
        mutable int traces = 0;
    };
    struct Counted : DataHandle {
        Counted(const systemc::Handle* parent)
            : Accessible(nullptr), DataHandle(parent, "field", "w") {}
        systemc::AccessCreator* createAccessCreator() const override {
            ++made;
            return new CountingCreator(this);
        }
        mutable int made = 0;
    };
    ConstObjRef<Counted> h(new Counted(ns->getRoot()));
    systemc::AccessCreator* first = h->getAccessCreator();
    EXPECT_EQ(h->getAccessCreator(), first);
    EXPECT_EQ(h->createWatch('x'), nullptr);
    EXPECT_EQ(h->createWatch('d'), nullptr);
    EXPECT_EQ(h->createTrace(), nullptr);
    EXPECT_EQ(h->made, 1);
    EXPECT_EQ(static_cast<CountingCreator*>(first)->radixes, "xd");
    EXPECT_EQ(static_cast<CountingCreator*>(first)->traces, 1);
    // The plain creator reaches the handle's own trace and watch.
    ConstObjRef<DataHandle> plain = handle("field", "v", path("i"));
    EXPECT_EQ(plain->getAccessCreator()->getHandle(), plain.operator->());
    ObjRef<access::watch::Watch> watch(plain->createWatch('d'));
    EXPECT_NE(watch, nullptr);
}

TEST_F(HandleTracingTest, ContextQueries) {
    ConstObjRef<DataHandle> m = moduleTree(path("i"));
    const systemc::Handle* i = m->getHandleChild(String("i"));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(m->getHandleContext(), static_cast<const systemc::HandleContext*>(ns.operator->()));
    EXPECT_EQ(i->getSystemCPath(), "m/i") << "the namespace's separator";
    ns->separator = '.';
    EXPECT_EQ(i->getHandleAFSPathString(), "(module)m.(field)i");
    EXPECT_FALSE(i->isTraced());
    ns->traced.insert(i);
    EXPECT_TRUE(i->isTraced());
    EXPECT_FALSE(i->areBindingsMethodsTraced());
    ns->methodsTraced.insert(i);
    EXPECT_TRUE(i->areBindingsMethodsTraced());
    ns->typesData = b->data();
    EXPECT_EQ(i->getTypesData(), b->data());
    ns->traced.clear();
    ns->methodsTraced.clear();
    // A namespace that is no handle context answers the defaults.
    ObjRef<TestNamespace> other(new TestNamespace(NodeShape{"root", "top", {}}));
    ConstObjRef<DataHandle> x(new DataHandle(other->getRoot(), "field", "x"));
    EXPECT_EQ(x->getHandleContext(), nullptr);
    EXPECT_EQ(x->getScPathSeparator(), '.');
    EXPECT_FALSE(x->isTraced());
    EXPECT_FALSE(x->areBindingsMethodsTraced());
    EXPECT_EQ(x->getTypesData(), nullptr);
}

TEST_F(HandleTracingTest, TheConnectorHandleIsBoundForAScope) {
    ConstObjRef<DataHandle> a = handle("port", "a");
    EXPECT_EQ(systemc::TraceMethodsVisitor::connectorHandle.get(), nullptr);
    {
        _jyx_telva_utl::Local<const systemc::Handle*> bind(
            systemc::TraceMethodsVisitor::connectorHandle, a.operator->());
        EXPECT_EQ(systemc::TraceMethodsVisitor::connectorHandle.get(), a.operator->());
    }
    EXPECT_EQ(systemc::TraceMethodsVisitor::connectorHandle.get(), nullptr);
}

}  // namespace
}  // namespace afs_test
