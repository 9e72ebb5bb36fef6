#include "common/ProbeSetup.h"

#include "access/Light.h"
#include "common/ToolMain.h"
#include "debuggee/MemoryImage.h"
#include "debuggee/SystemCLayout.h"
#include "object/Finalizer.h"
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

namespace {

int (*probeBody)(std::vector<std::string>) = nullptr;

int runProbeBody(int argc, char** argv) {
    const int status = probeBody(std::vector<std::string>(argv + 1, argv + argc));
    _jyx_telva_object::Finalizer::run();
    return status;
}

}  // namespace

int runProbe(const char* tool, int argc, char** argv, int (*body)(std::vector<std::string>)) {
    probeBody = body;
    return runTool(tool, argc, argv, runProbeBody, Needs::Tcl);
}

}  // namespace tools
}  // namespace _jyx_telva_v2
