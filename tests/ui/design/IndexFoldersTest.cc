// The "Indexes" folder of arrays and pointers and its group folders, over
// the members of the module "rows" (ElementFoldersTestSupport.h): what a
// folder lists for each size and range, group labels, groups from the end,
// ranges far from index 0 and near 2^32, and the group acceptor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/tcl/VariableModels.h"
#include "support/Deadline.h"
#include "ui/design/ElementFoldersTestSupport.h"
#include "ui/design/HandleNodeObject.h"

namespace element_folders_test {
namespace {

using _jyx_telva_v2::ui::design::HandleFolderNodeObject;
using _jyx_telva_v2::ui::design::IndexedElementsHandlesAcceptor;

TEST_F(ElementFoldersTest, ArraysListUpTo110ElementsAndGroupTheRest) {
    // clang-format off
    struct { const char* array; const char* groups; } cases[] = {
        {"a111",  "a111[0:99] a111[100:110]"},
        {"a1005", "a1005[0:99] a1005[100:199] a1005[200:299] a1005[300:399] a1005[400:499] "
                  "a1005[500:599] a1005[600:699] a1005[700:799] a1005[800:899] a1005[900:1004]"},
        {"a1010", "a1010[0:99] a1010[100:199] a1010[200:299] a1010[300:399] a1010[400:499] "
                  "a1010[500:599] a1010[600:699] a1010[700:799] a1010[800:899] a1010[900:999] "
                  "a1010[1000:1009]"},
        {"a1500", "a1500[0:999] a1500[1000:1499]"},
    };
    // clang-format on
    for (const auto& c : cases) {
        Document* document = indexes(member(c.array));
        EXPECT_EQ(rows(document), c.groups) << c.array;
    }

    EXPECT_EQ(span(children(indexes(member("a110")))), "a110[0] .. a110[109] (110)");
    Document* a111 = indexes(member("a111"));
    open(a111, "a111[100:110]");
    EXPECT_EQ(span(children(a111, "a111[100:110]")), "a111[100] .. a111[110] (11)");

    // Groups are opened level by level: a thousand become ten of a hundred.
    Document* a1500 = indexes(member("a1500"));
    open(a1500, "a1500[0:999]");
    std::vector<std::string> level = children(a1500, "a1500[0:999]");
    ASSERT_EQ(level.size(), 10u);
    EXPECT_EQ(level.front(), "a1500[0:99]");
    EXPECT_EQ(level.back(), "a1500[900:999]");
    EXPECT_EQ(rows(a1500, "a1500[1000:1499]"), "");
    open(a1500, "a1500[0:999]/a1500[900:999]");
    EXPECT_EQ(span(children(a1500, "a1500[0:999]/a1500[900:999]")),
              "a1500[900] .. a1500[999] (100)");
}

TEST_F(ElementFoldersTest, AGroupOf110ListsItsElementsRatherThanOneGroupOfItself) {
    // All elements split: at most 9 left over join the last group.
    EXPECT_EQ(rows(indexes(member("a210"))), "a210[0:99] a210[100:199] a210[200:209]");
    // A listed interval split: at most 10 join it, which makes one of 110.
    const Handle* a = member("a1000");
    setRange(a, "0-209");
    Document* document = indexes(a);
    EXPECT_EQ(rows(document), "a1000[0:99] a1000[100:209]");
    open(document, "a1000[100:209]");
    EXPECT_EQ(span(children(document, "a1000[100:209]")), "a1000[100] .. a1000[209] (110)");
}

TEST_F(ElementFoldersTest, ATailShowsTheLastElementsLabelledWithTheirIndexes) {
    const Handle* a = member("a1000");
    setRange(a, "end-500");
    Document* document = indexes(a);
    EXPECT_EQ(rows(document),
              "a1000[900:999] a1000[800:899] a1000[700:799] a1000[600:699] "
              "a1000[500:599]");
    open(document, "a1000[900:999]");
    EXPECT_EQ(span(children(document, "a1000[900:999]")), "a1000[999] .. a1000[900] (100)");

    // A tail longer than the array shows the array; a short one, directly.
    setRange(a, "end-2000");
    EXPECT_EQ(children(indexes(a)).size(), 10u);
    setRange(a, "end-3");
    EXPECT_EQ(rows(indexes(a)), "a1000[999] a1000[998] a1000[997]");
}

TEST_F(ElementFoldersTest, ArrayRangeListsAreCutToTheArray) {
    const Handle* a = member("a1000");
    setRange(a, "0-49,100-399");
    Document* document = indexes(a);
    std::vector<std::string> shown = children(document);
    ASSERT_EQ(shown.size(), 53u);
    EXPECT_EQ(shown[0], "a1000[0]");
    EXPECT_EQ(shown[49], "a1000[49]");
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 50, shown.end()),
              (std::vector<std::string>{"a1000[100:199]", "a1000[200:299]", "a1000[300:399]"}));

    // Up to 110 indexes in all are listed, whatever lies between them.
    setRange(a, "3,500-550,998-end");
    EXPECT_EQ(span(children(indexes(a))), "a1000[3] .. a1000[999] (54)");

    const Handle* small = member("a110");
    setRange(small, "100-500");
    EXPECT_EQ(span(children(indexes(small))), "a110[100] .. a110[109] (10)");
    setRange(small, "200-300");
    EXPECT_EQ(rows(indexes(small)), "");
}

TEST_F(ElementFoldersTest, PointersShowOnlyTheBoundedIntervalsTheyAreGiven) {
    const Handle* p = member("p");
    EXPECT_EQ(rows(indexes(p)), "");
    setRange(p, "0-9");
    EXPECT_EQ(span(children(indexes(p))), "p[0] .. p[9] (10)");
    setRange(p, "end-5");
    EXPECT_EQ(rows(indexes(p)), "");
    // An interval to "the end" of a pointer has no end: it lists nothing,
    // the bounded ones still show.
    setRange(p, "5-end");
    EXPECT_EQ(rows(indexes(p)), "");
    setRange(p, "0-2,5-end");
    EXPECT_EQ(rows(indexes(p)), "p[0] p[1] p[2]");
}

TEST_F(ElementFoldersTest, RangesFarFromTheStartOpenAtOnce) {
    // Rows from index 0 on would never end.
    testsupport::Deadline deadline(300, "the folders of far ranges");
    const Handle* p = member("p");
    setRange(p, "4000000000-4000000009");
    EXPECT_EQ(span(children(indexes(p))), "p[4000000000] .. p[4000000009] (10)");

    // Just below 2^32: three groups, the last ending at the largest index
    // an interval can name.
    setRange(p, "4294967000-4294967294");
    Document* document = indexes(p);
    EXPECT_EQ(rows(document),
              "p[4294967000:4294967099] p[4294967100:4294967199] "
              "p[4294967200:4294967294]");
    open(document, "p[4294967200:4294967294]");
    EXPECT_EQ(span(children(document, "p[4294967200:4294967294]")),
              "p[4294967200] .. p[4294967294] (95)");

    // Above 110 in all, each interval is grouped or listed on its own.
    setRange(p, "0-149,200-202");
    EXPECT_EQ(rows(indexes(p)), "p[0:99] p[100:149] p[200] p[201] p[202]");
}

TEST_F(ElementFoldersTest, AnArrayOfUnknownExtentHas2To32ElementsInGroups) {
    Document* document = indexes(member("ax"));
    EXPECT_EQ(rows(document),
              "ax[0:999999999] ax[1000000000:1999999999] "
              "ax[2000000000:2999999999] ax[3000000000:3999999999] "
              "ax[4000000000:4294967295]");
    // Down the last group to its last hundred: never more than 20 rows a
    // level, and the last element is index 2^32 - 1.
    std::string path = "ax[4000000000:4294967295]";
    for (int level = 0; level < 10; ++level) {
        open(document, path);
        std::vector<std::string> shown = children(document, path);
        ASSERT_FALSE(shown.empty()) << path;
        ASSERT_LE(shown.size(), 110u) << path;
        if (shown.back().find(':') == std::string::npos) break;
        ASSERT_LE(shown.size(), 20u) << path;
        path += "/" + shown.back();
    }
    EXPECT_EQ(children(document, path).back(), "ax[4294967295]");
    EXPECT_EQ(rows(indexes(member("anone"))), "");
}

TEST_F(ElementFoldersTest, GroupFoldersOfAnyWidthStayWithinTheData) {
    using _jyx_telva_v2::ui::design::FromEnd;
    using _jyx_telva_v2::ui::design::FromFront;
    using _jyx_telva_v2::ui::design::IndexedElementsFolderNodeObject;
    const uint64_t top = UINT64_MAX;
    auto group = [&](const Handle* handle, uint64_t begin, uint64_t end,
                     _jyx_telva_v2::ui::design::IndexedElementsFolderKind kind) {
        return tree(new IndexedElementsFolderNodeObject(
            nullptr, handle, new IndexedElementsHandlesAcceptor(String("g"), false), 0, begin, end,
            kind));
    };
    // A group reaching past the array shows the array's part of it.
    EXPECT_EQ(span(children(group(member("a110"), 100, 5000, FromFront))),
              "a110[100] .. a110[109] (10)");
    EXPECT_EQ(rows(group(member("a110"), 200, top, FromFront)), "");
    // Group bounds are 64-bit: the last groups of every index split and
    // label without wrapping, and indexes no handle can address give none.
    Document* document = group(member("p"), 0, top, FromFront);
    EXPECT_EQ(rows(document),
              "p[0:9999999999999999999] p[10000000000000000000:18446744073709551615]");
    EXPECT_EQ(rows(group(member("p"), top - 50, top, FromFront)), "");
    // Only the listed indexes inside a group show.
    setRange(member("p"), "0-2,100-200");
    EXPECT_EQ(span(children(group(member("p"), 0, 109, FromFront))), "p[0] .. p[109] (13)");
    EXPECT_EQ(rows(group(member("p"), 3, 99, FromFront)), "");
    // A group whose bounds are the wrong way round holds nothing.
    EXPECT_EQ(rows(group(member("a110"), 9, 0, FromFront)), "");
    // Counted from the end, a pointer has no elements.
    EXPECT_EQ(rows(group(member("p"), 0, 9, FromEnd)), "");
    // An array group from the end is labelled with forward indexes.
    EXPECT_EQ(rows(group(member("a1000"), 0, 299, FromEnd)),
              "a1000[900:999] a1000[800:899] a1000[700:799]");
}

TEST_F(ElementFoldersTest, DesignRowsOfArraysAndContainersMakeTheseFolders) {
    using _jyx_telva_v2::ui::design::IndexesRootFolderNodeObject;
    using _jyx_telva_v2::ui::design::StlRootFieldsFolderNodeObject;
    report(member("vi"), 111);
    Document* document = tree(new HandleNodeObject(nullptr, node("rows")));
    Node fields = rowShowing(document, {"Fields"});
    open(document, fields);
    Node array = rowShowing(document, {"Fields", "a111"});
    open(document, array);
    Node indexes = rowShowing(document, {"Fields", "a111", "Indexes"});
    ASSERT_NE(dynamic_cast<IndexesRootFolderNodeObject*>(indexes.getNodeObject()), nullptr);
    open(document, indexes);
    EXPECT_EQ(rows(indexes), "a111[0:99] a111[100:110]");

    Node vector = rowShowing(document, {"Fields", "vi"});
    open(document, vector);
    Node elements = rowShowing(document, {"Fields", "vi", "Fields"});
    ASSERT_NE(dynamic_cast<StlRootFieldsFolderNodeObject*>(elements.getNodeObject()), nullptr);
    open(document, elements);
    EXPECT_EQ(rows(elements), "size vi[0:99] vi[100:110]");
    open(document, rowShowing(document, {"Fields", "vi", "Fields", "vi[100:110]"}));
    EXPECT_EQ(span(children(rowShowing(document, {"Fields", "vi", "Fields", "vi[100:110]"}))),
              "vi[100] .. vi[110] (11)");

    // Groups keep the position of the folder that made them, and their
    // acceptor says whose elements they hold (the option their rows obey).
    struct Expected {
        Node folder;
        Node group;
        bool containerElements;
    } expected[] = {
        {indexes, rowShowing(document, {"Fields", "a111", "Indexes", "a111[0:99]"}), false},
        {elements, rowShowing(document, {"Fields", "vi", "Fields", "vi[0:99]"}), true},
    };
    for (const Expected& e : expected) {
        auto* folder = dynamic_cast<HandleFolderNodeObject*>(e.folder.getNodeObject());
        auto* group = dynamic_cast<HandleFolderNodeObject*>(e.group.getNodeObject());
        ASSERT_NE(folder, nullptr);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->getPosition(), folder->getPosition());
        EXPECT_EQ(group->getHandle(), folder->getHandle());
        auto* acceptor = dynamic_cast<IndexedElementsHandlesAcceptor*>(group->getAcceptor());
        ASSERT_NE(acceptor, nullptr);
        EXPECT_EQ(acceptor->containerElements, e.containerElements);
        EXPECT_EQ(shownText(acceptor->getLabel()), shownText(group->getFolderLabel()));
    }
}

TEST_F(ElementFoldersTest, GroupParametersOfTheFolders) {
    // clang-format off
    struct { unsigned long n, size, count; } cases[] = {
        {109, 0, 0}, {110, 100, 2}, {250, 100, 3}, {1010, 100, 11}, {1011, 1000, 2},
        {5000, 1000, 5}, {10005, 1000, 11}, {12000, 10000, 2},
        {~0ul, 10000000000000000000ul, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto parameters = HandleFolderNodeObject::defineIndexedFolderParameters(c.n);
        EXPECT_EQ(parameters.first, c.size) << c.n;
        EXPECT_EQ(parameters.second, c.count) << c.n;
    }
}

TEST_F(ElementFoldersTest, TheGroupAcceptorTakesIndexedElementsAndReadsItsOption) {
    using _jyx_telva_v2::ui::design::Interfaces;
    const Handle* a = member("a110");
    const Handle* element = a->getOrCreateElementByIndex(3);
    report(member("vi"), 5);
    const Handle* vectorElement = member("vi")->getOrCreateElementByIndex(2);
    const Handle* size = member("vi")->getStlRoot()->getSizeHandle();
    _jyx_telva_object::ObjRef<IndexedElementsHandlesAcceptor> indexesAcceptor(
        new IndexedElementsHandlesAcceptor(String("a[0:99]"), false));
    _jyx_telva_object::ObjRef<IndexedElementsHandlesAcceptor> elementsAcceptor(
        new IndexedElementsHandlesAcceptor(String("v[0:99]"), true));
    for (IndexedElementsHandlesAcceptor* acceptor :
         {static_cast<IndexedElementsHandlesAcceptor*>(indexesAcceptor),
          static_cast<IndexedElementsHandlesAcceptor*>(elementsAcceptor)}) {
        EXPECT_EQ(acceptor->acceptChild(element), element);
        EXPECT_EQ(acceptor->acceptChild(vectorElement), vectorElement);
        EXPECT_EQ(acceptor->acceptChild(size), nullptr);
        EXPECT_EQ(acceptor->acceptChild(a), nullptr);
        EXPECT_EQ(acceptor->acceptChild(nullptr), nullptr);
    }

    Document* options = new Document(folderTreeType(), "Options");
    trees.emplace_back(options);
    options->addModel(Interfaces::DesignShowIndexes,
                      new _jyx_telva_document::tcl::BooleanVariableModel(
                          String("::element_folders_test_indexes"), true));
    options->addModel(Interfaces::DesignShowFields,
                      new _jyx_telva_document::tcl::BooleanVariableModel(
                          String("::element_folders_test_fields"), false));
    // clang-format off
    struct { IndexedElementsHandlesAcceptor* acceptor; Document* document; bool items; } cases[] = {
        {static_cast<IndexedElementsHandlesAcceptor*>(indexesAcceptor), options, true},   {static_cast<IndexedElementsHandlesAcceptor*>(elementsAcceptor), options, false},
        {static_cast<IndexedElementsHandlesAcceptor*>(indexesAcceptor), nullptr, false},  {static_cast<IndexedElementsHandlesAcceptor*>(elementsAcceptor), nullptr, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        bool folder = false, items = !c.items;
        c.acceptor->getShowFlags(c.document, folder, items);
        EXPECT_TRUE(folder);
        EXPECT_EQ(items, c.items) << text(c.acceptor->getLabel());
    }
}

}  // namespace
}  // namespace element_folders_test
