// Writes a design table (DesignTable.h) as the plain-text design
// description that `v2_design write` turns into the design database file.
// The format is written down once, in the tool that reads it
// (tools/v2-design/Description.h); this writer uses these parts of it:
//   design "design top" separator .
//   module|hchannel|prim|port|export|channel|interface|event|attribute|
//   process|unknown|isocket|tsocket KEY NAME [parent KEY] [type T] [addr N]
//       and the options of each kind the table has values for
//   pair KEY initiator KEY... target KEY... forward KEY backward KEY
// Keys: an object's or event's SystemC name; "element N" (N the entry's
// index) for what has no SystemC name of its own: a module's hierarchical
// channel, a made sc_interface element, an attribute, a socket pair; and
// for what has a name longer than 256 bytes (in a design hundreds of levels
// deep), so that a line stays within what the tool reads and the
// description grows with the design, not with the square of its depth.
// Those keys hold a blank, which no SystemC name does (SystemC substitutes
// "_" for blanks), so they never meet an object's name. Options whose
// value is 0 or empty are left out (the tool's default is the same). A
// process or event with a run-state record (control/RunState.h) has its
// words as `rundata` and the record's address as `rdaddr`.
#ifndef RUNTIME_DESIGN_DESCRIPTIONWRITER_H
#define RUNTIME_DESIGN_DESCRIPTIONWRITER_H

#include <ostream>
#include <string>

#include "design/DesignTable.h"

namespace _jyx_telva_v2 {
namespace runtime {

// Writes the description of `table` to `out`.
void writeDescription(const DesignTable& table, std::ostream& out);

// A word of the description: as it is when it needs no quotes, else in
// double quotes with \" \\ \n \t and \xHH escapes.
std::string descriptionWord(const std::string& text);

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_DESIGN_DESCRIPTIONWRITER_H
