// The reader of the dynamic-process record (DynamicProcessRecord.h).
#include "simulation/DynamicProcessRecord.h"

#include <cstdint>

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using design::DesignElementKinds;

namespace {

// A number of the record as the 32-bit program meant it: a negative one (-1
// when it does not read) is the program's unsigned word; others are kept, so
// that one beyond 32 bits is refused by the design memory rather than cut.
unsigned long programWord(const TclObject& record, int position) {
    long value = record.getElement(position).getLong(-1);
    if (value < 0 && value >= -0x80000000L) return static_cast<unsigned long>(uint32_t(value));
    return static_cast<unsigned long>(value);
}

}  // namespace

DynamicProcessRecord::DynamicProcessRecord(const TclObject& record) {
    name = String(record.getElement(0).getString(""));
    typeName = String(record.getElement(1).getString(""));
    address = programWord(record, 2);
    type = DesignElementKinds::ProcessType(uint32_t(record.getElement(3).getLong(0)));
    stack.word[1] = uint32_t(programWord(record, 4));
    stack.word[0] = uint32_t(programWord(record, 5));
    // Positions 6 to 11 hold the running-data words 0, 6, 1, 4, 5, 8.
    static const int kWords[] = {0, 6, 1, 4, 5, 8};
    for (uint32_t& word : data.word) word = 0;
    for (int i = 0; i < 6; ++i) data.word[kWords[i]] = uint32_t(programWord(record, 6 + i));
    runningDataAddress = programWord(record, 12);
    parentPath = String(record.getElement(13).getString(""));
    processId = programWord(record, 14);
    mb = record.getElement(15).getBooleanIfPossible() == 1;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
