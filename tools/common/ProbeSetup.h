// What the probes of the simulated program share (v2_watch_probe,
// v2_trace_probe): the command line "--types DB --image FACTS ...", and the
// layout values of the program's SystemC build taken from its types database
// into access::light::SystemCFriend.
#ifndef COMMON_PROBESETUP_H
#define COMMON_PROBESETUP_H

#include <string>
#include <vector>

namespace _jyx_telva_v2 {
namespace types {
class TypesData;
}
namespace tools {

struct ProbeFiles {
    std::string types;  // the types database (--types DB)
    std::string facts;  // the memory image's facts file (--image FACTS)
};

// Removes "--types DB" and "--image FACTS" from `arguments` (argv[0]
// excluded; either may come first) and answers both. Throws an Exception with
// the usage problem ("no --image FACTS given", "want --types DB and --image
// FACTS", an option without its file or given twice).
ProbeFiles takeProbeFiles(std::vector<std::string>& arguments);

// Sets every layout value of access::light::SystemCFriend to what `types`
// (the simulated program's types database) gives: reset first, so a value the
// database does not give is 0.
void setSystemCLayout(types::TypesData* types);

}  // namespace tools
}  // namespace _jyx_telva_v2

#endif  // COMMON_PROBESETUP_H
