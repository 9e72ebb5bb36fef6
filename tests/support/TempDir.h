// A throw-away directory for a test or a seed writer: made fresh under
// $TMPDIR (an absolute one) or /tmp, removed with everything in it (whatever
// the permissions the test left) when the object goes.
#ifndef TESTS_SUPPORT_TEMPDIR_H
#define TESTS_SUPPORT_TEMPDIR_H

#include <string>

namespace testsupport {

class TempDir {
  public:
    // A new directory with the permissions `mode`; throws std::runtime_error
    // naming the place when none can be made.
    explicit TempDir(int mode = 0700);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    // For a directory that a test program keeps for its whole life (held
    // by a static that is never destroyed): removed when the program
    // exits normally.
    void removeAtExit() const;
    // `root` + "/" + `name`.
    std::string path(const std::string& name) const { return root + "/" + name; }

  private:
    std::string root;
};

// The system's directory for temporary files: $TMPDIR when it is absolute,
// else /tmp.
std::string temporaryRoot();

// Removes `path` and, for a directory, everything below it, making
// directories accessible first; symbolic links are removed, not followed.
// Best effort: what cannot be removed stays.
void removeTree(const std::string& path);

}  // namespace testsupport

#endif  // TESTS_SUPPORT_TEMPDIR_H
