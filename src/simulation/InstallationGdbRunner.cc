#include "simulation/InstallationGdbRunner.h"

#include <string>

#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;

InstallationGdbRunner::~InstallationGdbRunner() {}

void InstallationGdbRunner::startProgram(_jyx_telva_document::Document* document,
                                         const _jyx_telva_utl::String& program) {
    _jyx_telva_tcl::net::CompanionEnvironment environment;
    TclObject command;
    command.makeEmptyList();
    command << "::v2::main::Net::start_gdb_shell"
            << TclObject(document != nullptr ? std::to_string(document->getID()).c_str() : "")
            << TclObject(program.isNull() ? "" : program.c_str());
    shellPid = command.eval_ex().getLong(-1);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
