// A throw-away directory of the process's own: made fresh under TMPDIR
// (mkdtemp, "TMPDIR/PREFIX-XXXXXX"), and removed with everything in it when
// the process is done with it -- when the object dies or remove() is called,
// and also when SIGTERM or SIGINT ends the process, which otherwise leaves it
// behind (an ended process unwinds nothing and runs no exit handler).
//
//   ScratchDirectory workspace("v2_project");
//   if (workspace.path.empty()) fail(workspace.error);
//   ... the process's files under workspace.path ...
//
// Only what the process made goes: the directory is its own (mkdtemp), and
// the tree is walked without following links, so a link inside to a file or
// a directory elsewhere is removed, never what it names.
//
// Signals. The first directory made installs a handler for SIGTERM and
// SIGINT, where their action is still the default one (a signal the process
// ignores, as a background job ignores SIGINT, stays ignored, and a handler
// someone else installed stays in place). The handler removes every live
// scratch directory, using only calls that are safe in a signal handler,
// and then lets the signal end the process as it would have (the default
// action, so the parent sees the process ended by that signal). At most
// kMaxLive directories are removed by the handler; more live at once are
// still removed by their objects.
//
// A process whose children may outlive it (a SIGKILL ends it alone) also
// starts the directory's watcher (watch()), which removes it once the
// process and all it started are gone.
//
// Main thread for making and removing; the handler may run on any thread.
#ifndef UTL_SCRATCHDIRECTORY_H
#define UTL_SCRATCHDIRECTORY_H

#include <string>

namespace _jyx_telva_utl {

class ScratchDirectory {
  public:
    static constexpr int kMaxLive = 8;

    // Makes TMPDIR/PREFIX-XXXXXX ("/tmp" when TMPDIR is unset or empty).
    // On failure `path` stays empty and `error` says why (the system's
    // text).
    explicit ScratchDirectory(const char* prefix);
    // remove().
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Removes the directory with everything in it, once; later calls do
    // nothing. `path` keeps the name.
    void remove();

    // Starts the directory's watcher: a child process that removes it once
    // this process and every process that inherited the write end of the
    // watcher's pipe (all it starts from now on, and theirs) are gone,
    // however they ended (a SIGKILL of this process too). This process
    // never closes its write end: its end is the close. The watcher is in a
    // process group of its own (a Ctrl-C at the terminal is this
    // process's), ignores SIGINT and SIGHUP, and holds nothing else open.
    // Only calls that are safe after a fork of a process with threads; call
    // it before a display or a connection is opened all the same (the
    // child closes every descriptor but its pipe's). Nothing when the
    // directory was not made or the pipe or the process cannot be.
    void watch() const;

    std::string path;   // the directory made; empty when none could be
    std::string error;  // why it could not be made

    // Removes the tree at `path` (a file, a link or a directory with
    // everything in it) without following links; only calls that are safe
    // in a signal handler. Whether nothing is left.
    static bool removeTree(const char* path);

  private:
    int slot = -1;         // its place among the directories the handler removes
    bool removed = false;  // remove() ran
};

}  // namespace _jyx_telva_utl

#endif  // UTL_SCRATCHDIRECTORY_H
