// A tree built straight through a tree builder (no writer, no pool) in a
// new writable database, for the builders' own tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/SocketCall.h"
#include "analog_db/TreeReadSupport.h"
#include "analog_db/build/AttributeBuilders.h"
#include "analog_db/build/SocketBuilders.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/TempDir.h"

namespace analog_db_test {

using namespace _jyx_telva_v2::analog_db;

template <class T>
constexpr int32_t valueKindOf() {
    return std::is_same<T, bool>::value                 ? 2
           : std::is_same<T, int>::value                ? 5
           : std::is_same<T, double>::value             ? 6
           : std::is_same<T, unsigned int>::value       ? 10
           : std::is_same<T, long long>::value          ? 11
           : std::is_same<T, unsigned long long>::value ? 12
                                                        : 23;
}

// A new writable database in a temporary directory.
class BuilderDatabase {
  public:
    BuilderDatabase() : db(new AnalogOutDatabase(dir.path("b.analog").c_str())) {}

    // Builds the attribute track `descriptor` from {time, value} items and
    // finishes it at `end` (no finish when `end` is 0); the tree as stored.
    template <class T>
    StoredTree attribute(const std::string& descriptor,
                         const std::vector<std::pair<uint64_t, T>>& items, uint64_t end) {
        typedef typename DefaultAttributeTrack<T>::Track Track;
        typename DefaultAttributeTrack<T>::AttributeTreeBuilder builder(
            TreeDescription(descriptor.c_str(), TreeDescription::kAttributeTree, valueKindOf<T>()),
            db->getDatabaseConstructor().getAttributeTreeConstructor<T>(), db.get());
        builder.initialize();
        for (const auto& item : items) {
            Track::AttributeDataItem::store(builder.getCurrentLeafDataItem(), item.first,
                                            typename ValueType<T>::Value(item.second));
            builder.currentDataItemReady();
            builder.checkInvariants();
        }
        if (end != 0) builder.finish(end);
        builder.sleep();
        builder.checkInvariants();
        return readAttributeTree<T>(db.get(), descriptor);
    }

    // The same for a socket track.
    StoredTree socket(const std::string& descriptor, const std::vector<Call>& calls, uint64_t end) {
        SocketTrack::SocketTreeBuilder builder(
            TreeDescription(descriptor.c_str(), TreeDescription::kSocketTree, 0),
            db->getDatabaseConstructor().getSocketTreeConstructor(), db.get());
        builder.initialize();
        for (const Call& c : calls) {
            unsigned char* item = builder.getCurrentLeafDataItem();
            stored::store<uint64_t>(item, c.time);
            stored::store<uint64_t>(item + 8, c.duration);
            stored::store<uint64_t>(item + 16, 0);
            stored::store<uint32_t>(item + 24, c.bytes);
            stored::store<uint32_t>(item + 28, c.count);
            builder.currentDataItemReady();
        }
        if (end != 0) builder.finish(end);
        builder.sleep();
        return readSocketTree(db.get(), descriptor);
    }

    // The whole-tree summary of a finished track (its parent-item buffer).
    const unsigned char* summary(const std::string& descriptor) {
        auto tree = treeDataOf(db.get(), descriptor);
        if (!tree) return nullptr;
        held = db->access(tree->getParentItem());
        return static_cast<const unsigned char*>(held.get());
    }

    testsupport::TempDir dir;
    std::unique_ptr<AnalogOutDatabase> db;
    _jyx_telva_utl::filedb::FileDbPointer<void> held;
};

}  // namespace analog_db_test
