// The tally of a check program: one "PROGRAM: FAULT WHAT is "GOT",
// expected "EXPECTED"" line per fault as it is found, and at the end
// "PROGRAM: ok N" (the checks made) when none failed; the program's status.
#ifndef RUNTIME_CHECK_CHECKS_H
#define RUNTIME_CHECK_CHECKS_H

#include <cstdio>
#include <string>

namespace _jyx_telva_v2 {
namespace runtime {

class Checks {
  public:
    explicit Checks(const char* program) : program(program) {}

    void expect(const std::string& what, const std::string& got, const std::string& expected) {
        ++checks;
        if (got == expected) return;
        ++faults;
        std::printf("%s: FAULT %s is \"%s\", expected \"%s\"\n", program, what.c_str(), got.c_str(),
                    expected.c_str());
    }

    // The last line; the program's exit status.
    int end() const {
        if (faults == 0) std::printf("%s: ok %d\n", program, checks);
        return faults == 0 ? 0 : 1;
    }

  private:
    const char* program;
    int faults = 0;
    int checks = 0;
};

}  // namespace runtime
}  // namespace _jyx_telva_v2

#endif  // RUNTIME_CHECK_CHECKS_H
