// An environment variable set (or, for a null value, removed) for a scope,
// and put back as it was when the scope ends.
#ifndef TESTS_SUPPORT_SCOPEDENV_H
#define TESTS_SUPPORT_SCOPEDENV_H

#include <cstdlib>
#include <string>

namespace testsupport {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        const char* old = std::getenv(name);
        hadValue = old != nullptr;
        if (hadValue) saved = old;
        set(value);
    }
    ~ScopedEnv() { set(hadValue ? saved.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const char* value) {
        if (value != nullptr)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

    std::string name;
    bool hadValue;
    std::string saved;
};

}  // namespace testsupport

#endif  // TESTS_SUPPORT_SCOPEDENV_H
