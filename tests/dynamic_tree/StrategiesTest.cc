// Node icons, the composite strategies and the alphabetical sorter.
#include <gtest/gtest.h>

#include <vector>

#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/TreeTestSupport.h"

namespace tree_test {
namespace {

using namespace _jyx_telva_tcl::dynamic_tree;

std::string text(const TclObject& value) { return tcl_test::text(value); }

// ---- Node icons
// ----------------------------------------------------------------------------------

TEST_F(TreeTest, IconValuesAndTheirEmptyFlag) {
    NodeIcons none;
    EXPECT_TRUE(none.isEmpty());
    // An empty set gives an empty list. A set that lost its flag but has no icons gives two empty
    // elements, so the two cases can be told apart in the list as well.
    EXPECT_EQ(text(none.getFullIconList()), "");
    // Any change clears the flag, also one that changes nothing.
    NodeIcons cleared;
    cleared.removeOpenIcon("nothing");
    EXPECT_FALSE(cleared.isEmpty());
    EXPECT_EQ(text(cleared.getFullIconList()), "{} {}");

    // A single name fills both states, and the full list has one combined image for each: open
    // first, then closed.
    NodeIcons one("folder");
    EXPECT_EQ(text(one.getOpenIcons()), "folder");
    EXPECT_EQ(text(one.getFullIconList()), "img(folder) img(folder)");

    NodeIcons two("open", "closed");
    // The second "open" is already in the list and is ignored, so the open state stays "open
    // badge". The closed state has a list of its own, which is why badge is added there
    // separately.
    two.addOpenIcon("badge").addOpenIcon("open").addCloseIcon("badge");
    EXPECT_EQ(text(two.getOpenIcons()), "open badge") << "added once, in order";
    EXPECT_EQ(text(two.getFullIconList()), "img(open+badge) img(closed+badge)");
    two.removeCloseIcon("closed").removeCloseIcon("badge");
    // Removing the last closed icon leaves an empty element in second place, so the open image
    // keeps its position.
    EXPECT_EQ(text(two.getFullIconList()), "img(open+badge) {}");

    // A null name is a member of its own, distinct from "".
    NodeIcons odd;
    odd.addOpenIcon(nullptr).addOpenIcon("");
    // Members are counted here because the printed list would not say which of the two is the null
    // name.
    EXPECT_EQ(odd.getOpenIcons().getElementCount(), 2);
    odd.removeOpenIcon(nullptr);
    EXPECT_EQ(odd.getOpenIcons().getElementCount(), 1);
}

TEST_F(TreeTest, CombiningIcons) {
    NodeIcons empty, full("a"), other("b", "c");
    EXPECT_TRUE((empty + empty).isEmpty());
    // Adding to an empty set yields the icons of the other side, and the flag stays set only when
    // both sides are empty.
    NodeIcons sum = empty + full;
    EXPECT_FALSE(sum.isEmpty());
    EXPECT_EQ(text(sum.getFullIconList()), text(full.getFullIconList()));
    sum = full + empty;
    EXPECT_FALSE(sum.isEmpty());
    EXPECT_EQ(text(sum.getOpenIcons()), "a");
    sum = full + other;
    // The lists are joined state by state, left side first: open is a then b, closed is a then c,
    // because full has "a" in both states.
    EXPECT_EQ(text(sum.getOpenIcons()), "a b");
    EXPECT_EQ(text(sum.getCloseIcons()), "a c");
    // Copies are deep.
    NodeIcons copy(full);
    copy.addOpenIcon("x");
    EXPECT_EQ(text(full.getOpenIcons()), "a");
    // Self-assignment must not clear the lists before reading them; afterwards the copy still
    // holds "a x".
    copy = copy;
    EXPECT_EQ(text(copy.getOpenIcons()), "a x");
}

TEST_F(TreeTest, RowsApplyTheirIconsToBothIconOptions) {
    Document* document = makeTree("plain {} pic {icons {base badge}} blank {icons {}} ");
    open(document, "");
    std::string log = takeWidgetLog();
    auto options = [&](const char* path) {
        std::string found;
        for (const char* option : {"-icon", "-activeicon"}) {
            // entryOption answers "none" for an option that was not configured. Such options are
            // left out, so an empty result means that neither icon option was sent.
            std::string value = entryOption(log, serial(document, path), option);
            if (value == "none") continue;
            found += std::string(" ") + option + " {" + value + "}";
        }
        return found;
    };
    EXPECT_EQ(options("plain"), "") << "no icon information: the icons stay";
    EXPECT_EQ(options("pic"),
              " -icon {img(base+badge) img(base+badge)} -activeicon "
              "{img(base+badge) img(base+badge)}");
    EXPECT_EQ(options("blank"), " -icon {blank blank} -activeicon {blank blank}");
}

TEST_F(TreeTest, AStateWithoutImageShowsTheOtherStatesImage) {
    Document* document = makeTree("a {}");
    open(document, "");
    Node node = row(document, "a");
    takeWidgetLog();
    NodeIcons icons;
    // Only the closed state gets an icon. The open place of the pair would have no image, so it
    // takes img(closed) too.
    icons.addCloseIcon("closed");
    node.setIcons(icons);
    std::string n = std::to_string(node.getSerial());
    // Set outside a fill, the two options go out as two commands, -icon before -activeicon.
    EXPECT_EQ(takeWidgetLog(), "entry configure " + n +
                                   " -icon {img(closed) img(closed)}\nentry configure " + n +
                                   " -activeicon {img(closed) img(closed)}");
}

// A resolver that adds a badge to every row and remembers the order it ran
// in.
class BadgeResolver : public IconResolver {
  public:
    // Keeps the two pointers as they are given, so the badge text and the order list must outlive
    // the resolver.
    BadgeResolver(const char* badge, std::vector<std::string>* order)
        : badge(badge), order(order) {}
    void resolveIcon(NodeObject*, NodeIcons& icons) override {
        order->push_back(badge);
        icons.addOpenIcon(badge);
    }
    const char* badge;
    std::vector<std::string>* order;
};

TEST_F(TreeTest, IconResolversSeeTheChangesOfThoseBeforeThem) {
    std::vector<std::string> order;
    ObjRef<CompositeIconResolver> composite(new CompositeIconResolver);
    ObjRef<IconResolver> first(new BadgeResolver("one", &order));
    ObjRef<IconResolver> second(new BadgeResolver("two", &order));
    // The list grows from "two" to "one two". The last call adds first again and changes nothing,
    // since a member already present keeps its place.
    composite->addLastResolver(second);
    composite->addFirstResolver(first);
    composite->addLastResolver(first);
    NodeIcons icons("base");
    composite->resolveIcon(nullptr, icons);
    EXPECT_EQ(order, std::vector<std::string>({"one", "two"}));
    // Both resolvers worked on the same icons object, so their badges follow "base" in the order
    // they ran.
    EXPECT_EQ(text(icons.getOpenIcons()), "base one two");
    NodeIcons untouched;
    ObjRef<CompositeIconResolver> empty(new CompositeIconResolver);
    empty->resolveIcon(nullptr, untouched);
    // With no members nothing touches the icons, and the flag survives; a single add or remove
    // would have cleared it.
    EXPECT_TRUE(untouched.isEmpty());
}

// ---- Composites
// ----------------------------------------------------------------------------------

class FixedSorter : public Sorter {
  public:
    explicit FixedSorter(int answer) : answer(answer) {}
    int32_t compareNodes(NodeObject*, NodeObject*) override { return answer; }
    int answer;
};

// Gives a fixed answer and counts how often it is asked. The counter belongs to the caller and is
// shared by the filters of one case, so it shows where the composite stopped asking.
class FixedFilter : public VisibilityFilter {
  public:
    FixedFilter(ChildNodeVisibility answer, int* asked) : answer(answer), asked(asked) {}
    ChildNodeVisibility getChildNodeVisibility(NodeObject*) override {
        ++*asked;
        return answer;
    }
    ChildNodeVisibility answer;
    int* asked;
};

TEST_F(TreeTest, CompositeListsKeepOneEntryPerMember) {
    ObjRef<Sorter> a(new FixedSorter(0)), b(new FixedSorter(0)), c(new FixedSorter(0));
    ObjRef<CompositeSorter> sorter(new CompositeSorter);
    // Spells the member list as letters by comparing object addresses; anything that is neither a
    // nor b is taken for c.
    auto order = [&] {
        std::string text;
        for (const auto& member : sorter->members.members) {
            text += member.operator->() == a ? "a" : member.operator->() == b ? "b" : "c";
        }
        return text;
    };
    sorter->addLastSorter(a);
    sorter->addLastSorter(b);
    // Adding a again at the end has no effect and a null member is dropped, so the list stays
    // "ab".
    sorter->addLastSorter(a);
    sorter->addLastSorter(nullptr);
    EXPECT_EQ(order(), "ab");
    sorter->addLastSorter(c);
    // Unlike adding last, adding first moves a member that is already present: "abc" becomes
    // "cab".
    sorter->addFirstSorter(c);
    EXPECT_EQ(order(), "cab");
    sorter->addFirstSorter(c);
    sorter->addFirstSorter(nullptr);
    EXPECT_EQ(order(), "cab");
    // One reference is held by the test and one by the list. The second, ignored add of a must not
    // leave a third behind.
    EXPECT_EQ(a->getStrongCount(), 2);
}

TEST_F(TreeTest, TheCompositeSorterTakesTheFirstOpinion) {
    ObjRef<NodeObject> left(new DefaultNodeObject), right(new DefaultNodeObject);
    ObjRef<CompositeSorter> sorter(new CompositeSorter);
    EXPECT_EQ(sorter->compareNodes(left, right), 0) << "no members";
    EXPECT_EQ(sorter->compareNodes(left, left), 0);
    // Null objects are settled before any member is needed: null sorts ahead of an object,
    // whichever side it is on.
    EXPECT_EQ(sorter->compareNodes(nullptr, right), -1);
    EXPECT_EQ(sorter->compareNodes(left, nullptr), 1);
    sorter->addLastSorter(new FixedSorter(0));
    EXPECT_EQ(sorter->compareNodes(left, right), 0);
    // An answer of 0 means no opinion and passes the question on. With members 0, 7 and -3 the
    // first is skipped, 7 is returned unchanged, and -3 has no influence.
    sorter->addLastSorter(new FixedSorter(7));
    sorter->addLastSorter(new FixedSorter(-3));
    EXPECT_EQ(sorter->compareNodes(left, right), 7);
}

TEST_F(TreeTest, TheCompositeFilterCombinesAnswers) {
    // Each case lists the members' answers, the combined result and the number of members asked.
    // Hiding the node and hiding its children add up to hiding the subtree, in either order.
    // ALWAYS_VISIBLE and SUBTREE_HIDDEN are final: with SUBTREE_HIDDEN first, one of two members
    // is asked, and ALWAYS_VISIBLE in second place leaves the third unasked.
    const struct {
        std::vector<ChildNodeVisibility> answers;
        ChildNodeVisibility result;
        int asked;
    } cases[] = {
        {{}, VISIBLE, 0},
        {{VISIBLE, VISIBLE}, VISIBLE, 2},
        {{CHILDREN_HIDDEN, NODE_HIDDEN}, SUBTREE_HIDDEN, 2},
        {{NODE_HIDDEN, CHILDREN_HIDDEN}, SUBTREE_HIDDEN, 2},
        {{NODE_HIDDEN, VISIBLE}, NODE_HIDDEN, 2},
        {{VISIBLE, ALWAYS_VISIBLE, SUBTREE_HIDDEN}, ALWAYS_VISIBLE, 2},
        {{SUBTREE_HIDDEN, ALWAYS_VISIBLE}, SUBTREE_HIDDEN, 1},
        {{CHILDREN_HIDDEN, CHILDREN_HIDDEN, VISIBLE}, CHILDREN_HIDDEN, 3},
        {{NODE_HIDDEN, NODE_HIDDEN}, NODE_HIDDEN, 2},
    };
    for (const auto& c : cases) {
        int asked = 0;
        // A new filter and a new counter for each case keep the answers of one case out of the
        // next.
        ObjRef<CompositeVisibilityFilter> filter(new CompositeVisibilityFilter);
        for (ChildNodeVisibility answer : c.answers)
            filter->addLastFilter(new FixedFilter(answer, &asked));
        EXPECT_EQ(filter->getChildNodeVisibility(nullptr), c.result) << c.answers.size();
        EXPECT_EQ(asked, c.asked);
    }
}

// ---- The alphabetical sorter
// ---------------------------------------------------------------------

TEST_F(TreeTest, TheAlphabeticalSorterComparesShownLabelsOfOneClassOrKind) {
    Document* document = makeTree(
        "x10 {label item10} x9 {label item9} f1 {first 1} f2 {first 1} b {class B kind k} "
        "c {kind k label a} d {class B} e {class B kind m}");
    open(document, "");
    SameClassAlphabetSorter* sorter = SameClassAlphabetSorter::singleton();
    EXPECT_EQ(sorter, SameClassAlphabetSorter::singleton());
    auto object = [&](const char* path) { return row(document, path).getNodeObject(); };
    // Indices in brackets compare as numbers, other texts byte by byte.
    EXPECT_LT(sorter->compareNodes(object("x10"), object("x9")), 0);
    // Only the label shown in the widget changes, not the object, so the different result below
    // proves that the sorter reads shown labels. Before, "item10" came ahead of "item9" because
    // the byte 1 is less than 9; in brackets, 10 is greater than 9.
    row(document, "x10").setLabel("item[10]");
    row(document, "x9").setLabel("item[9]");
    EXPECT_GT(sorter->compareNodes(object("x10"), object("x9")), 0);
    EXPECT_EQ(sorter->compareNodes(object("f1"), object("f2")), -1);
    EXPECT_EQ(sorter->compareNodes(object("f2"), object("f1")), -1);
    // An object marked first goes ahead of one that is not, before labels are looked at.
    EXPECT_EQ(sorter->compareNodes(object("x9"), object("f1")), 1);
    // Another class but the same kind: by label ("a" < "b").
    EXPECT_GT(sorter->compareNodes(object("b"), object("c")), 0);
    // Another class and another kind: no opinion.
    EXPECT_EQ(sorter->compareNodes(object("x9"), object("d")), 0);
    // Both have a kind here, but k and m differ, as do the classes, so the labels are not
    // compared.
    EXPECT_EQ(sorter->compareNodes(object("c"), object("e")), 0);
}

TEST_F(TreeTest, ASorterThatFailsHasNoOpinion) {
    class Failing : public Sorter {
      public:
        int32_t compareNodes(NodeObject*, NodeObject*) override {
            _jyx_telva_utl::Exception::throwException("no order");
        }
    };
    Document* document = makeTree("c {} a {} b {}", false);
    // The strategies are off, so this is the tree's sorter. It is set before the opening so that
    // the first fill already uses it.
    Tree::ofDocument(document).setSorter(new Failing);
    open(document, "");
    // The exception stays inside the sorting: the opening succeeds, and with each comparison
    // counted as a tie the rows keep the order of production.
    EXPECT_EQ(rows(document), "c a b");
}

}  // namespace
}  // namespace tree_test
