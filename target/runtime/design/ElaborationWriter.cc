// The run-time's writer of the design description at the end of
// elaboration.
//
// When the environment variable "V2SimulationDesignDescription" names a file
// as the program starts, a module of the run-time's own,
// "telva_v2_design_writer", is made at the top level (before sc_main, by a
// static object of this unit: link the library whole, -Wl,--whole-archive).
// Its start_of_simulation callback, which SystemC calls once elaboration is
// over (binding complete, every end_of_elaboration callback run) and before
// any process runs, walks the design without that module (DesignTable),
// writes the description to FILE.tmp.PID (a new file: whatever stands at
// that name is left alone and the write fails) and renames it to FILE, so a
// reader never sees half a file. Without the variable (or with an empty
// one) nothing is written, and the module is made only for the debugger:
// under it (V2_RUNNING_UNDER_GDB "1", control/Control.h) the module is made
// all the same, and after the description its start_of_simulation stops
// for the debugger (reason Elaborated) when V2_STOP_AFTER_ELABORATION is
// "1" or a description was asked for (written or not): the debugger side
// makes the design database of it there, or tells the program that it
// could not, and lets a program that did not ask for the stop go on
// unseen.
//
// A failure to write is told on standard error ("telva: cannot write the
// design description FILE: REASON") and leaves no file; the simulation goes
// on. What the walk could not read (a FIFO whose element type no reader
// knows, a port bound more than once whose interface type no reader knows)
// is told there too, one line each ("telva: ..."), once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <systemc>

#include "control/Control.h"
#include "design/DescriptionWriter.h"
#include "design/DesignTable.h"

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

const char kVariable[] = "V2SimulationDesignDescription";
const char kStopAfterElaboration[] = "V2_STOP_AFTER_ELABORATION";

// An output buffer over a file descriptor; `failed` once a write failed.
class DescriptorBuffer : public std::streambuf {
  public:
    explicit DescriptorBuffer(int fd) : fd(fd) { setp(buffer, buffer + sizeof buffer); }
    bool failed = false;

  protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

  private:
    bool drain() {
        for (char* at = pbase(); at < pptr();) {
            const ssize_t n = ::write(fd, at, size_t(pptr() - at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;
                return false;
            }
            at += n;
        }
        setp(buffer, buffer + sizeof buffer);
        return true;
    }
    int fd;
    char buffer[65536];
};

bool writeFile(const DesignTable& table, const std::string& file, std::string& reason) {
    // A new file of the program's own: nothing standing at its name (a
    // link would take the write to where it points) is opened.
    const std::string temporary = file + ".tmp." + std::to_string(long(getpid()));
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = errno == EEXIST || errno == ELOOP ? temporary + " is in the way"
                                                   : std::string(std::strerror(errno));
        return false;
    }
    {
        DescriptorBuffer buffer(fd);
        std::ostream out(&buffer);
        writeDescription(table, out);
        out.flush();
        const bool written = out && !buffer.failed;
        if (::close(fd) != 0 || !written) {
            reason = "write failed";
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

class ElaborationWriter : public sc_core::sc_module {
  public:
    ElaborationWriter(sc_core::sc_module_name name, const char* file)
        : sc_core::sc_module(name), file(file) {}

  private:
    void start_of_simulation() override {
        if (!file.empty()) writeDescription();
        const char* stop = std::getenv(kStopAfterElaboration);
        if (runningUnderDebugger() &&
            (!file.empty() || (stop != nullptr && std::strcmp(stop, "1") == 0)))
            stopForDebugger(TELVA_V2_STOP_ELABORATED);
    }

    void writeDescription() {
        const DesignTable table = DesignTable::walk(this);
        for (const std::string& problem : table.problems()) {
            std::fprintf(stderr, "telva: %s\n", problem.c_str());
        }
        std::string reason;
        if (!writeFile(table, file, reason)) {
            std::fprintf(stderr, "telva: cannot write the design description %s: %s\n",
                         file.c_str(), reason.c_str());
        }
    }

    const std::string file;
};

struct Starter {
    Starter() {
        const char* file = std::getenv(kVariable);
        const bool describe = file != nullptr && file[0] != '\0';
        if (describe || runningUnderDebugger())
            new ElaborationWriter("telva_v2_design_writer", describe ? file : "");
    }
} starter;

}  // namespace
}  // namespace runtime
}  // namespace _jyx_telva_v2
