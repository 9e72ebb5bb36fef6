// What the converter tests share: a simulation test whose converters are the
// real stand-in (V2_CONVERTER, logging to converter.log of the test's
// directory), each noted by process id and killed at the end.
#ifndef TESTS_COMPANIONS_CONVERTER_CONVERTERTESTSUPPORT_H
#define TESTS_COMPANIONS_CONVERTER_CONVERTERTESTSUPPORT_H

#include <signal.h>

#include <string>
#include <vector>

#include "companions/wave/ConverterClient.h"
#include "companions/wave/WaveConnection.h"
#include "simulation/SimulationTestSupport.h"

namespace simulation_test {

// How long a converter is given to answer, report or end, in milliseconds.
constexpr int kConverterWait = 20000;

class ConverterTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        log = dir.path("converter.log");
        run(("set ::env(V2_CONVERTER_PROGRAM) {" + std::string(V2_CONVERTER) + "}").c_str());
        run(("set ::env(V2_CONVERTER_LOG) {" + log + "}").c_str());
        run("::Application::initCurrentApplication Telva");
    }
    void TearDown() override {
        for (long pid : converters) kill(pid_t(pid), SIGTERM);
        SimulationTest::TearDown();
    }
    // Notes the converter's process id, to be killed at the end; the id.
    long track(_jyx_telva_v2::simulation::ConverterClient* client) {
        TclObject pid = listOf(
            {"::Net::Ipc::getConnectionProcessId", client->getConnection()->getTclConnection()});
        converters.push_back(pid.eval_ex().getLong(-1));
        return converters.back();
    }
    std::vector<std::string> logLines() { return gdb_test::readLines(log); }
    // Ends the stand-in viewer a test started, and lets its end reach the
    // documents' wave lists while they live (at most 5 s): what it schedules
    // runs now, not in the base's tear-down.
    void stopViewer() {
        _jyx_telva_wave::WaveConnection* wave = _jyx_telva_wave::WaveConnection::get(true);
        if (wave != nullptr && wave->getPid() > 0) kill(pid_t(wave->getPid()), SIGTERM);
        for (int waited = 0; waited < 5000 && _jyx_telva_wave::WaveConnection::get(true) != nullptr;
             waited += 20)
            net_test::pump(20);
        discharge();
    }

    std::string log;
    std::vector<long> converters;
};

}  // namespace simulation_test

#endif  // TESTS_COMPANIONS_CONVERTER_CONVERTERTESTSUPPORT_H
