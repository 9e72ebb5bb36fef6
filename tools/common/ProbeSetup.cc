#include "common/ProbeSetup.h"

#include "access/Light.h"
#include "debuggee/MemoryImage.h"
#include "debuggee/SystemCLayout.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace tools {

using _jyx_telva_utl::Exception;

ProbeFiles takeProbeFiles(std::vector<std::string>& arguments) {
    ProbeFiles files;
    files.facts = debuggee::takeImageOption(arguments);
    if (files.facts.empty()) Exception::throwException("no --image FACTS given");
    for (size_t i = 0; i < arguments.size();) {
        if (arguments[i] != "--types") {
            ++i;
            continue;
        }
        if (!files.types.empty() || i + 1 == arguments.size() || arguments[i + 1].empty())
            Exception::throwException("want --types DB and --image FACTS");
        files.types = arguments[i + 1];
        arguments.erase(arguments.begin() + long(i), arguments.begin() + long(i) + 2);
    }
    if (files.types.empty()) Exception::throwException("want --types DB and --image FACTS");
    return files;
}

void setSystemCLayout(types::TypesData* types) {
    access::light::SystemCFriend::reset();
    for (const auto& value : debuggee::layoutValues(debuggee::readSystemCLayout(types)))
        access::light::SystemCFriend::set(value.first.c_str(), value.second);
}

}  // namespace tools
}  // namespace _jyx_telva_v2
