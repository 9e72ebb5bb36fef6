#include "analog_db/build/TreeCompletion.h"

#include <memory>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/build/AttributeBuilders.h"
#include "analog_db/build/SocketBuilders.h"
#include "analog_db/build/TreeBuilder.h"
#include "analog_db/format/AnalogDatabaseHeader.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::filedb::FileDbPointer;

TreeBuilder* createTreeBuilder(const TreeDescription& description, AnalogDatabase& database) {
    AnalogDatabaseConstructor& constructors = database.getDatabaseConstructor();
    if (description.type == TreeDescription::kSocketTree)
        return new SocketTrack::SocketTreeBuilder(
            description, constructors.getSocketTreeConstructor(), &database);
    if (description.type != TreeDescription::kAttributeTree) return nullptr;
    TreeBuilder* builder = nullptr;
    withAttributeValueType(description.kind, [&](auto tag) {
        typedef typename decltype(tag)::Type T;
        builder = new typename DefaultAttributeTrack<T>::AttributeTreeBuilder(
            description, constructors.getAttributeTreeConstructor<T>(), &database);
    });
    return builder;
}

namespace {

// A tree that has a builder state to finish: its record's description and
// its tree data. False for every other record (nodes, links, trees without
// tree data, trees already finished).
bool hasSleepingBuilder(AnalogDatabase& database, TreeHeader& record, TreeDescription& description,
                        FileDbPointer<TreeData>& tree) {
    int32_t type = record.getType();
    if (type != TreeDescription::kAttributeTree && type != TreeDescription::kSocketTree)
        return false;
    uint64_t address = record.getTreeDataOffset();
    if (address == 0) return false;
    tree = database.getData<TreeData>(address);
    if (!tree || tree->getLeafState() == 0) return false;
    description = record.getDescription(&database);
    return true;
}

// Wakes the builder on its tree data, finishes it at `end` or at the tree's
// end time when that is later, and puts it to sleep again.
void finishTree(TreeBuilder& builder, uint64_t treeAddress, uint64_t end) {
    builder.setTreeDataAddress(treeAddress);
    try {
        builder.wakeup();
        uint64_t last = builder.getTreeData()->getEndTime();
        builder.finish(end > last ? end : last);
    } catch (Exception*) {
        builder.sleep();
        throw;
    }
    builder.sleep();
}

}  // namespace

void completeTrees(AnalogDatabase& database, AnalogDatabaseHeader& copy) {
    uint64_t runTime = copy.getRunTime();
    copy.forEachTreeHeader(&database, [&](TreeHeader& record) {
        TreeDescription description;
        FileDbPointer<TreeData> tree;
        if (!hasSleepingBuilder(database, record, description, tree)) return;
        // A value kind without a builder cannot be completed: read as stored.
        std::unique_ptr<TreeBuilder> builder(createTreeBuilder(description, database));
        if (!builder) return;
        try {
            finishTree(*builder, record.getTreeDataOffset(), runTime);
        } catch (Exception* e) {
            // Whatever the failed finish wrote is in memory only; without a
            // root the track reads as empty, and as damaged.
            tree->set<uint64_t>(TreeData::kRootAddressOffset, 0);
            tree->set<int32_t>(TreeData::kRootKindOffset, -1);
            tree->bytes[TreeData::kRootLevelOffset] = 0;
            String why = e->empty() ? String("its tree cannot be completed") : e->back();
            database.reportDamage(description.descriptor, 0, why);
            V2_DEBUG(analogDb) << "Track {" << description.descriptor << "} left empty: " << why
                               << "\n";
        }
    });
}

uint64_t finishTrees(AnalogDatabase& database, uint64_t end) {
    FileDbPointer<AnalogDatabaseHeader> header = database.getDatabaseHeader();
    if (!header) return 0;
    uint64_t finished = 0;
    header->forEachTreeHeader(&database, [&](TreeHeader& record) {
        TreeDescription description;
        FileDbPointer<TreeData> tree;
        if (!hasSleepingBuilder(database, record, description, tree)) return;
        std::unique_ptr<TreeBuilder> builder(createTreeBuilder(description, database));
        if (!builder) return;
        try {
            finishTree(*builder, record.getTreeDataOffset(), end);
        } catch (Exception* e) {
            StringBuffer text(80);
            text << "The track {" << description.descriptor << "} cannot be finished: "
                 << (e->empty() ? String("its builder state is damaged") : e->back());
            Exception::throwException(text.makeString());
        }
        // Finished: the tree reads whole without its builder.
        tree->set<uint64_t>(TreeData::kLeafStateOffset, 0);
        ++finished;
    });
    return finished;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
