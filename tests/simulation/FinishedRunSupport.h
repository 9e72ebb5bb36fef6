// Finished runs written for test programs: a run directory with its stored
// variables and, from description text, its design database.
#ifndef TESTS_SIMULATION_FINISHEDRUNSUPPORT_H
#define TESTS_SIMULATION_FINISHEDRUNSUPPORT_H

#include <sys/stat.h>

#include <string>

#include "design/DescriptionSupport.h"
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "simulation/Interfaces.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "utl/Exception.h"
#include "utl/String.h"

namespace simulation_test {

// Writes a finished run into `directory` (made when missing): its stored
// variables, with DIRECTORY/top.x as the executable, and the design
// `description` describes (none for an empty one).
inline void writeFinishedRun(const std::string& directory, const std::string& description) {
    using _jyx_telva_utl::String;
    using Interfaces = _jyx_telva_v2::simulation::Interfaces;
    ::mkdir(directory.c_str(), 0755);
    _jyx_telva_object::ObjRef<_jyx_telva_document::Document> run(
        _jyx_telva_v2::simulation::builder::SimulationDocumentBuilder::load(
            String(directory.c_str()), nullptr, false, true));
    auto* session = _jyx_telva_v2::simulation::SimulationSession::getSimulationSession(run);
    if (session == nullptr) _jyx_telva_utl::Exception::throwException("no simulation session");
    Interfaces::setStringToModel(run, Interfaces::Executable,
                                 String((directory + "/top.x").c_str()));
    session->save();
    if (description.empty()) return;
    _jyx_telva_object::ObjRef<_jyx_telva_v2::design::DesignMemory> design(
        design_test::fromDescription(description));
    design->write(getDesignMemoryFileName(session).c_str());
}

}  // namespace simulation_test

#endif  // TESTS_SIMULATION_FINISHEDRUNSUPPORT_H
