// Shared helpers of the analysis database tests: a new database file laid out
// by hand (the header set up over a plain file-database mapping), and text
// helpers for Tcl lists.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analog_db/format/AnalogDatabaseHeader.h"
#include "analog_db/format/TreeConstructor.h"
#include "flavor/FlavorRegistry.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "tcl/TclObject.h"

namespace analog_db_test {

using _jyx_telva_v2::analog_db::AnalogDatabaseHeader;
using _jyx_telva_v2::analog_db::TreeDescription;
using _jyx_telva_v2::analog_db::TreeHeader;

inline std::string str(const _jyx_telva_utl::String& s) {
    return s.isNull() ? "<null>" : s.c_str();
}

// The elements of a Tcl list, sorted (lists that walk hash maps come in no
// particular order).
inline std::vector<std::string> sorted(const _jyx_telva_tcl::utl::TclObject& list) {
    std::vector<std::string> all;
    for (int i = 0; i < list.getElementCount(); ++i) all.push_back(list.getElement(i).getString());
    std::sort(all.begin(), all.end());
    return all;
}
// The elements of a Tcl list in order.
inline std::vector<std::string> elements(const _jyx_telva_tcl::utl::TclObject& list) {
    std::vector<std::string> all;
    for (int i = 0; i < list.getElementCount(); ++i) all.push_back(list.getElement(i).getString());
    return all;
}

// A new writable analysis database over a plain file-database mapping: 8
// reserved bytes, then the header set up with the kinds of every track kind.
class HandMadeDatabase {
  public:
    explicit HandMadeDatabase(const std::string& path)
        : mapping(new _jyx_telva_utl::filedb::FileDbFileMapping(
              path.c_str(), _jyx_telva_utl::filedb::FileDbAccess::ReadWrite)) {
        _jyx_telva_v2::analog_db::AnalogDatabaseConstructor constructors;
        _jyx_telva_flavor::SpiceMap map;
        constructors.build(map);
        _jyx_telva_flavor::FlavorRegistry registry(map);
        mapping->expandPermanentAllocation(8);
        uint64_t address = mapping->expandPermanentAllocation(AnalogDatabaseHeader::kSize);
        header = mapping->getData<AnalogDatabaseHeader>(address);
        if (header) header->setup(mapping.get(), registry);
    }
    uint64_t append(const TreeDescription& description) {
        return TreeHeader::create(header.get(), mapping.get(), description);
    }
    _jyx_telva_utl::filedb::FileDbPointer<TreeHeader> record(uint64_t address) {
        return mapping->getData<TreeHeader>(address);
    }
    // Writes everything back and closes the file.
    void close() {
        header.reset();
        if (mapping) mapping->sync();
        mapping.reset();
    }

    std::unique_ptr<_jyx_telva_utl::filedb::FileDbFileMapping> mapping;
    _jyx_telva_utl::filedb::FileDbPointer<AnalogDatabaseHeader> header;
};

}  // namespace analog_db_test
