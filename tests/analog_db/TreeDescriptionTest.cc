/*
 * Checks what a TreeDescription derives from its descriptor, record type and kind: the node kind,
 * the value kind, the link text, and the descriptions of its direction trees and inverted trees.
 * The record type decides first, and a type that a question does not apply to gives 0 or a null
 * text. No database is opened; the descriptions are built directly, and str() shows a null String
 * as "<null>" so that it can be told from an empty one.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/format/TreeDescription.h"
#include "support/TclTestSupport.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using _jyx_telva_utl::String;

using analog_db_test::str;

class TreeDescriptionTest : public tcl_test::TclTest {};

TEST_F(TreeDescriptionTest, KindsFollowTheRecordType) {
    // Node and link records hand on their kind as the node kind. The two tree types have a fixed
    // one, 4 for attributes and 3 for sockets, whatever the kind says. The value kind is handed on
    // by an attribute tree, while a socket tree answers 24 and not its 7.
    struct Case {
        int32_t type;
        int32_t kind;
        int32_t nodeKind;
        int32_t attributeTypeKind;
        bool hasLink;
    } cases[] = {
        {TreeDescription::kNodeRecord, 6, 6, 0, false},
        {TreeDescription::kLinkRecord, 2, 2, 0, true},
        {TreeDescription::kAttributeTree, 11, 4, 11, false},
        {TreeDescription::kAttributeTree, 99, 4, 99, false},  // passed through
        {TreeDescription::kSocketTree, 7, 3, 24, false},
        {0, 5, 0, 0, false},
        {5, 5, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Each row gets a link text, so the test can show that only a link record gives it out.
        TreeDescription d("{top a}", c.type, c.kind, "target @");
        EXPECT_EQ(c.nodeKind, d.getNodeKind()) << c.type;
        EXPECT_EQ(c.attributeTypeKind, d.getAttributeTypeKind()) << c.type;
        EXPECT_EQ(c.hasLink ? "target @" : "<null>", str(d.getLinkDescriptorString())) << c.type;
    }
    TreeDescription zero;
    EXPECT_TRUE(zero.descriptor.isNull());
    EXPECT_EQ(0, zero.type);
    EXPECT_EQ(0, zero.kind);
    EXPECT_TRUE(zero.linkDescriptor.isNull());
}

TEST_F(TreeDescriptionTest, DirectionVariants) {
    // The types 1 and 4 name socket trees, with a closing "@" and the type 4. Type 3 names
    // attribute trees, without "@", and stays 3. Other types have no directions and give an empty
    // description.
    struct Case {
        const char* descriptor;
        int32_t type;
        const char* both;
        const char* read;
        const char* write;
        int32_t variantType;
    } cases[] = {
        {"top cpu socket", 1, "top cpu socket BOTH @", "top cpu socket READ @",
         "top cpu socket WRITE @", 4},
        {"top cpu socket", 4, "top cpu socket BOTH @", "top cpu socket READ @",
         "top cpu socket WRITE @", 4},
        {"top {cpu 0} power", 3, "top {cpu 0} power BOTH", "top {cpu 0} power READ",
         "top {cpu 0} power WRITE", 3},
        // A null, empty or malformed descriptor has no elements.
        {nullptr, 3, "BOTH", "READ", "WRITE", 3},
        {"", 4, "BOTH @", "READ @", "WRITE @", 4},
        {"a {b", 1, "BOTH @", "READ @", "WRITE @", 4},
        {"l", 2, "<null>", "<null>", "<null>", 0},
        {"x", 0, "<null>", "<null>", "<null>", 0},
    };
    for (const Case& c : cases) {
        // The kind 5 and the link text are there to show what a variant keeps.
        TreeDescription d(c.descriptor, c.type, 5, "linked");
        TreeDescription both = d.getBothDescription();
        TreeDescription read = d.getReadDescription();
        TreeDescription write = d.getWriteDescription();
        SCOPED_TRACE(c.descriptor ? c.descriptor : "<null>");
        EXPECT_EQ(c.both, str(both.descriptor));
        EXPECT_EQ(c.read, str(read.descriptor));
        EXPECT_EQ(c.write, str(write.descriptor));
        for (const TreeDescription* v : {&both, &read, &write}) {
            EXPECT_EQ(c.variantType, v->type);
            // Only attribute variants keep the kind, since their trees hold values of that type;
            // socket variants start again from 0.
            EXPECT_EQ(c.variantType == 3 ? 5 : 0, v->kind);
            EXPECT_TRUE(v->linkDescriptor.isNull());
        }
    }
}

TEST_F(TreeDescriptionTest, InvertedVariants) {
    // Inverting swaps one ratio element for the other and appends the direction. Without such an
    // element nothing of the descriptor is kept: "top cache other" gives the bare "READ".
    struct Case {
        const char* descriptor;
        int32_t type;
        const char* readInverted;
    } cases[] = {
        {"top cache hit_ratio", 3, "top cache miss_ratio READ"},
        // Only the first element equal to "hit_ratio" is replaced.
        {"hit_ratio x hit_ratio", 3, "miss_ratio x hit_ratio READ"},
        // Compared by value: a longer element does not match.
        {"top l1_hit_ratio", 3, "READ"},
        {"top cache other", 3, "READ"},
        // A miss-ratio track names the hit ratio for its inverted trees.
        {"top cache miss_ratio", 3, "top cache hit_ratio READ"},
        {"top hit_ratio miss_ratio", 3, "top miss_ratio miss_ratio READ"},
        {nullptr, 3, "READ"},
        {"", 3, "READ"},
        {"top cache hit_ratio", 1, "<null>"},
        {"top cache hit_ratio", 2, "<null>"},
        {"top cache hit_ratio", 4, "<null>"},
    };
    for (const Case& c : cases) {
        TreeDescription d(c.descriptor, c.type, 2);
        SCOPED_TRACE(c.descriptor ? c.descriptor : "<null>");
        TreeDescription read = d.getReadInvertedDescription();
        EXPECT_EQ(c.readInverted, str(read.descriptor));
        // Only attribute trees have inverted trees; for the other types the result is like a
        // default description.
        EXPECT_EQ(c.type == 3 ? 3 : 0, read.type);
        EXPECT_EQ(c.type == 3 ? 2 : 0, read.kind);
    }
    TreeDescription hit("top cache hit_ratio", 3, 2);
    EXPECT_EQ("top cache miss_ratio BOTH", str(hit.getBothInvertedDescription().descriptor));
    EXPECT_EQ("top cache miss_ratio WRITE", str(hit.getWriteInvertedDescription().descriptor));

    // The inverted trees of two miss-ratio tracks are two sets of trees, not
    // the bare direction elements they would share.
    TreeDescription first("top l1 miss_ratio", 3, 2);
    TreeDescription second("top l2 miss_ratio", 3, 2);
    std::set<std::string> names;
    for (const TreeDescription* t : {&first, &second}) {
        names.insert(str(t->getBothInvertedDescription().descriptor));
        names.insert(str(t->getReadInvertedDescription().descriptor));
        names.insert(str(t->getWriteInvertedDescription().descriptor));
    }
    // Two tracks in three directions make six names. Were the miss ratio not recognized, both
    // tracks would give the bare BOTH, READ and WRITE, and the set would hold only three.
    EXPECT_EQ(6u, names.size());
    EXPECT_EQ(1u, names.count("top l2 hit_ratio WRITE"));
}

TEST_F(TreeDescriptionTest, CopiesShareTheirStrings) {
    TreeDescription d("a b", 2, 1, "c @");
    TreeDescription copy = d;
    // Compares the addresses and not the texts, because EXPECT_EQ on two char pointers does so;
    // equal texts in separate buffers would fail.
    EXPECT_EQ(d.descriptor.c_str(), copy.descriptor.c_str());
    EXPECT_EQ(d.linkDescriptor.c_str(), copy.linkDescriptor.c_str());
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
