// The "Fields" folder of containers and the pages of lists, over the
// members of the module "rows" (ElementFoldersTestSupport.h): the size row
// and the elements for each size and range, groups of vectors and FIFOs
// (a FIFO's other members first), list pages followed to the end, and
// containers of 10^9 and 2^32 - 1 elements opened at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Deadline.h"
#include "ui/design/ElementFoldersTestSupport.h"

namespace element_folders_test {
namespace {

TEST_F(ElementFoldersTest, VectorsShowTheirSizeAndUpTo110ElementsOrGroups) {
    const Handle* vi = member("vi");
    EXPECT_EQ(rows(fields(vi)), "size");
    // clang-format off
    struct { unsigned long size; const char* shown; } cases[] = {
        {3,   "size vi[0] vi[1] vi[2]"},
        {111, "size vi[0:99] vi[100:110]"},
        {250, "size vi[0:99] vi[100:199] vi[200:249]"},
    };
    // clang-format on
    for (const auto& c : cases) {
        report(vi, c.size);
        EXPECT_EQ(rows(fields(vi)), c.shown) << c.size;
    }
    report(vi, 110);
    std::vector<std::string> shown = children(fields(vi));
    EXPECT_EQ(shown.front(), "size");
    EXPECT_EQ(span(shown, 1), "vi[0] .. vi[109] (110)");

    report(vi, 111);
    Document* document = fields(vi);
    open(document, "vi[100:110]");
    EXPECT_EQ(span(children(document, "vi[100:110]")), "vi[100] .. vi[110] (11)");
}

TEST_F(ElementFoldersTest, BitVectorsGroupTheirBitsLikeVectors) {
    const Handle* bits = member("bits");
    report(bits, 250);
    Document* document = fields(bits);
    EXPECT_EQ(rows(document), "size bits[0:99] bits[100:199] bits[200:249]");
    open(document, "bits[200:249]");
    EXPECT_EQ(span(children(document, "bits[200:249]")), "bits[200] .. bits[249] (50)");
}

TEST_F(ElementFoldersTest, AVectorTailIsGroupedFromItsEnd) {
    const Handle* vi = member("vi");
    report(vi, 1000);
    setRange(vi, "end-300");
    Document* document = fields(vi);
    EXPECT_EQ(rows(document), "size vi[end:end-99] vi[end-100:end-199] vi[end-200:end-299]");
    open(document, "vi[end-100:end-199]");
    EXPECT_EQ(span(children(document, "vi[end-100:end-199]")), "vi[end-100] .. vi[end-199] (100)");
    setRange(vi, "end-3");
    EXPECT_EQ(rows(fields(vi)), "size vi[end] vi[end-1] vi[end-2]");
}

TEST_F(ElementFoldersTest, VectorRangesAreListedOrGroupedEachOnItsOwn) {
    const Handle* vi = member("vi");
    report(vi, 2000);
    setRange(vi, "500-550,1000-1200");
    std::vector<std::string> shown = children(fields(vi));
    ASSERT_EQ(shown.size(), 54u);
    EXPECT_EQ(shown[0], "size");
    EXPECT_EQ(span(std::vector<std::string>(shown.begin() + 1, shown.begin() + 52)),
              "vi[500] .. vi[550] (51)");
    EXPECT_EQ(shown[52], "vi[1000:1099]");
    EXPECT_EQ(shown[53], "vi[1100:1200]");

    // "The end" is the last element; up to 110 in all are listed directly,
    // wherever they lie.
    setRange(vi, "3,1995-end");
    EXPECT_EQ(rows(fields(vi)), "size vi[3] vi[1995] vi[1996] vi[1997] vi[1998] vi[1999]");
    // An open interval beyond the size shows nothing.
    setRange(vi, "2500-end");
    EXPECT_EQ(rows(fields(vi)), "size");
}

TEST_F(ElementFoldersTest, AFifoShowsItsOtherMembersFirstThenItsSizeAndElementGroups) {
    const Handle* f = member("f");
    report(f, 500);
    Document* document = fields(f);
    EXPECT_EQ(rows(document),
              "m_num_readable buffer_size element[0:99] element[100:199] "
              "element[200:299] element[300:399] element[400:499]");
    open(document, "element[400:499]");
    EXPECT_EQ(span(children(document, "element[400:499]")), "element[400] .. element[499] (100)");
    report(f, 2);
    EXPECT_EQ(rows(fields(f)), "m_num_readable buffer_size element[0] element[1]");
}

TEST_F(ElementFoldersTest, LongListsOpenAsChainsOfPages) {
    const Handle* l = member("l");
    report(l, 1000);
    Document* document = fields(l);
    EXPECT_EQ(rows(document), "size Begin End");

    open(document, "Begin");
    std::vector<std::string> page = children(document, "Begin");
    ASSERT_EQ(page.size(), 101u);
    EXPECT_EQ(span(std::vector<std::string>(page.begin(), page.end() - 1)), "l[0] .. l[99] (100)");
    EXPECT_EQ(page.back(), "Next");
    // Nine "Next" pages follow; the last holds 900 .. 999 and no further page.
    std::string path = "Begin";
    for (int i = 0; i < 9; ++i) {
        path += "/Next";
        open(document, path);
    }
    page = children(document, path);
    EXPECT_EQ(span(page), "l[900] .. l[999] (100)");

    open(document, "End");
    page = children(document, "End");
    ASSERT_EQ(page.size(), 101u);
    EXPECT_EQ(span(std::vector<std::string>(page.begin(), page.end() - 1)),
              "l[end] .. l[end-99] (100)");
    EXPECT_EQ(page.back(), "Previous");
    open(document, "End/Previous");
    EXPECT_EQ(children(document, "End/Previous").front(), "l[end-100]");
    // Pages hold container elements, walked from their own end.
    // clang-format off
    struct { const char* path; _jyx_telva_v2::ui::design::IndexedElementsFolderKind kind;
             uint64_t begin, end; } pages[] = {
        {"Begin", _jyx_telva_v2::ui::design::FromFront, 0, 99},
        {"Begin/Next", _jyx_telva_v2::ui::design::FromFront, 100, 199},
        {"End", _jyx_telva_v2::ui::design::FromEnd, 0, 99},
        {"End/Previous", _jyx_telva_v2::ui::design::FromEnd, 100, 199},
    };
    // clang-format on
    for (const auto& p : pages) {
        auto* page = dynamic_cast<_jyx_telva_v2::ui::design::StlListElementsFolderNodeObject*>(
            row(document, p.path).getNodeObject());
        ASSERT_NE(page, nullptr) << p.path;
        EXPECT_EQ(page->kind, p.kind) << p.path;
        EXPECT_EQ(page->begin, p.begin) << p.path;
        EXPECT_EQ(page->end, p.end) << p.path;
        auto* acceptor = dynamic_cast<_jyx_telva_v2::ui::design::IndexedElementsHandlesAcceptor*>(
            page->getAcceptor());
        ASSERT_NE(acceptor, nullptr) << p.path;
        EXPECT_TRUE(acceptor->containerElements) << p.path;
    }

    // A list of 150: the second page holds the last 50.
    report(l, 150);
    document = fields(l);
    open(document, "Begin");
    open(document, "Begin/Next");
    EXPECT_EQ(span(children(document, "Begin/Next")), "l[100] .. l[149] (50)");
    open(document, "End");
    open(document, "End/Previous");
    EXPECT_EQ(span(children(document, "End/Previous")), "l[end-100] .. l[end-149] (50)");

    // A short list lists its elements.
    report(l, 4);
    EXPECT_EQ(rows(fields(l)), "size l[0] l[1] l[2] l[3]");
}

TEST_F(ElementFoldersTest, ListRangesPageThroughTheListedIntervals) {
    const Handle* l = member("l");
    report(l, 1000);
    setRange(l, "10-500");
    Document* document = fields(l);
    EXPECT_EQ(rows(document), "size Begin");
    open(document, "Begin");
    std::vector<std::string> page = children(document, "Begin");
    EXPECT_EQ(page.front(), "l[10]");
    EXPECT_EQ(page[99], "l[109]");
    EXPECT_EQ(page.back(), "Next");
    open(document, "Begin/Next");
    page = children(document, "Begin/Next");
    EXPECT_EQ(page.front(), "l[110]");
    EXPECT_EQ(page[99], "l[209]");

    // Pages move from one interval to the next and end with the last; an
    // interval is never shown twice, and the first may be element 0 alone.
    setRange(l, "0,5-104,400-450");
    document = fields(l);
    open(document, "Begin");
    EXPECT_EQ(rows(document, "Begin"), "l[0] Next");
    open(document, "Begin/Next");
    page = children(document, "Begin/Next");
    EXPECT_EQ(span(std::vector<std::string>(page.begin(), page.end() - 1)), "l[5] .. l[104] (100)");
    open(document, "Begin/Next/Next");
    EXPECT_EQ(span(children(document, "Begin/Next/Next")), "l[400] .. l[450] (51)");

    // A tail shows only the end.
    setRange(l, "end-300");
    EXPECT_EQ(rows(fields(l)), "size End");
}

TEST_F(ElementFoldersTest, HugeContainersOpenAtOnce) {
    // Rows for every element would never end.
    testsupport::Deadline deadline(300, "the folders of huge containers");
    const Handle* vi = member("vi");
    report(vi, 1000000000);
    Document* document = fields(vi);
    std::vector<std::string> level = children(document);
    ASSERT_EQ(level.size(), 11u);
    EXPECT_EQ(level[1], "vi[0:99999999]");
    EXPECT_EQ(level[10], "vi[900000000:999999999]");
    // The last hundred, group by group.
    std::string path = level[10];
    for (int depth = 0; depth < 8; ++depth) {
        open(document, path);
        level = children(document, path);
        ASSERT_FALSE(level.empty()) << path;
        if (level.back().find(':') == std::string::npos) break;
        ASSERT_LE(level.size(), 20u) << path;
        path += "/" + level.back();
    }
    EXPECT_EQ(span(level), "vi[999999900] .. vi[999999999] (100)");
    // The last ten as a range.
    setRange(vi, "999999990-end");
    EXPECT_EQ(span(children(fields(vi)), 1), "vi[999999990] .. vi[999999999] (10)");

    // The largest size a container reports: its last element is 2^32 - 2.
    setRange(vi, "");
    report(vi, 4294967295ul);
    document = fields(vi);
    level = children(document);
    EXPECT_EQ(level.back(), "vi[4000000000:4294967294]");
    path = level.back();
    for (int depth = 0; depth < 10; ++depth) {
        open(document, path);
        level = children(document, path);
        ASSERT_FALSE(level.empty()) << path;
        if (level.back().find(':') == std::string::npos) break;
        path += "/" + level.back();
    }
    EXPECT_EQ(level.back(), "vi[4294967294]");
}

TEST_F(ElementFoldersTest, TheFieldsFolderOfAnythingButAContainerIsEmpty) {
    EXPECT_EQ(rows(fields(member("a110"))), "");
    EXPECT_EQ(rows(fields(member("p"))), "");
}

TEST_F(ElementFoldersTest, AListPageWhoseBoundsAreTheWrongWayRoundHoldsNothing) {
    using _jyx_telva_v2::ui::design::IndexedElementsHandlesAcceptor;
    using _jyx_telva_v2::ui::design::StlListElementsFolderNodeObject;
    const Handle* l = member("l");
    report(l, 1000);
    for (auto kind : {_jyx_telva_v2::ui::design::FromFront, _jyx_telva_v2::ui::design::FromEnd}) {
        Document* document = tree(new StlListElementsFolderNodeObject(
            nullptr, l, new IndexedElementsHandlesAcceptor(String("Next"), true), 0, 50, 10, kind));
        EXPECT_EQ(rows(document), "") << kind;
    }
}

}  // namespace
}  // namespace element_folders_test
