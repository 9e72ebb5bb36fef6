// Post hooks: Tcl procedures of the script library that belong to one kind
// of user action (a command of a document type, a write of a model variable
// of a document type, the creation of a document of a type), written by the
// transaction recorder (TransactionRecorder.h) as it learns what follows
// each action. This is the store behind it: the hook directory, the
// collection of known hooks in memory, and the rules by which lines are added
// without repeating themselves.
//
// Hook directory. One file per hook, "<name>.tcl", and the loader
// "Loader.tcl". A hook file calls the library's `hook` procedure:
//
//   hook <name> { <arguments> } {\n
//     <line>\n                          (each body line, blanks trimmed,
//     ...                                indented by two blanks)
//   \n
//   }\n
//
// (<name> is written as one Tcl word: a name with blanks or special
// characters is braced, a plain name stays as it is); for example, for
// T.Apply with the arguments "docID tag args":
//
//   hook T.Apply { docID tag args } {
//     logCommand $docID Refresh
//
//   }
//
// The loader, written for a directory and a namespace (generateLoader), is
// exactly these eleven lines, each ending in a newline:
//
//   namespace eval <namespace> {
//     if {[string compare [namespace current] "::Document"]} {
//       namespace import -force ::Document::*
//     }
//     foreach file [glob -nocomplain [file dirname [info script]]/*.tcl] {
//       if {[string compare $file [info script]]} {
//         source $file
//        }
//     }
//     add_hook_namespace [namespace current]
//   }
//
// Sourcing it makes the namespace, imports the ::Document procedures into it
// (unless it is ::Document), sources every other ".tcl" file of the directory
// there and registers the namespace with the library.
//
// Lines. A line the recorder adds is trimmed of blanks (the blank character
// only, not tabs) and added only when no stored line has the same
// comparison form (uncomment: leading blanks, then leading "#", then blanks
// at both ends removed): a line the user commented out counts as present.
// Lines loaded from a hook file are kept verbatim, duplicates and all; they
// are trimmed only when written.
//
// States of a hook: not modified (its file, if any, is up to date) or
// modified (lines were added since it was last written). A hook file that
// cannot be written throws an Exception naming it and leaves the hook
// modified, so the next write brings every line (nothing is lost).
//
// Main thread only.
#ifndef DOCUMENT_TCL_POSTHOOKS_H
#define DOCUMENT_TCL_POSTHOOKS_H

#include <vector>

#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {
namespace impl {

// The comparison form of a line (see the file comment); "" for null.
_jyx_telva_utl::String uncomment(const char* line);

// The body lines of a hook, in order.
class LineContainer {
  public:
    typedef _jyx_telva_utl::String String;

    // True for a null line; otherwise whether a stored line has the line's
    // comparison form.
    bool alreadyExists(const String& line) const;
    // Appends the line unless it is null or alreadyExists.
    void uniqInsert(const String& line);
    // Appends without any check.
    void append(const String& line) { lines.push_back(line); }

    std::size_t size() const { return lines.size(); }
    const String& operator[](std::size_t i) const { return lines[i]; }

  private:
    std::vector<String> lines;
};

// One hook: its name (also the file name without ".tcl"), its Tcl argument
// list and its body lines.
class PostHookBody {
  public:
    typedef _jyx_telva_utl::String String;

    // A hook without lines, not modified.
    PostHookBody(const char* name, const char* arguments);
    // A hook with the elements of `lines` (a Tcl list) added verbatim, in
    // order; not modified.
    PostHookBody(const char* name, const char* arguments,
                 const _jyx_telva_tcl::utl::TclObject& lines);
    PostHookBody(const PostHookBody&) = delete;
    PostHookBody& operator=(const PostHookBody&) = delete;

    // Adds one line: a null or empty line is ignored; verbatim, appended as
    // it is; otherwise trimmed of blanks and added unless nothing is left or
    // it already exists. The hook becomes modified when it gained a line.
    void addBodyPart(const String& line, bool verbatim);
    // Writes the hook's text (file comment) when modified or `force`; clears
    // modified.
    void generate(_jyx_telva_utl::OutputStream& out, bool force);
    // Creates `directory` (null or empty: "."), then, when modified or
    // `force`, writes the hook to its file there (truncated). Clears modified
    // once the file is written; when it cannot be written, throws an
    // Exception naming the file and the hook stays modified.
    void generate(const char* directory, bool force);
    // "<name>.tcl", and "<directory>/<name>.tcl".
    String resolveFileName() const;
    String resolveFileName(const char* directory) const;

    // `file mkdir directory` (outcome ignored); nothing for null.
    static void makeDirectory(const char* directory);
    // Writes "<directory>/Loader.tcl" (directory null or empty: ".", created
    // first; namespace null: "::StandardHooks") as the file comment shows.
    // Throws an Exception naming the file when it cannot be written.
    static void generateLoader(const char* directory, const char* namespaceName);

    const String& getName() const { return name; }
    const String& getArguments() const { return arguments; }
    const LineContainer& getLines() const { return lines; }
    bool isModified() const { return modified; }

  private:
    String name;
    String arguments;
    LineContainer lines;
    bool modified;
};

// The known hooks by name; owns them.
class PostHookCollection {
  public:
    typedef _jyx_telva_utl::String String;

    // The one collection, made on first use and kept for the process.
    static PostHookCollection* singleton();
    // Evaluates ::Document::loadGeneratedHooks with the directory ("." for
    // null); the outcome is ignored. The library hands the hooks it finds to
    // insertHook through ::Document::addHookToCollection.
    static void load(const String& directory);

    PostHookCollection() {}
    ~PostHookCollection();
    PostHookCollection(const PostHookCollection&) = delete;
    PostHookCollection& operator=(const PostHookCollection&) = delete;

    // The hook of that name; null when none (also for a null name).
    PostHookBody* getHook(const char* name) const;
    // Deletes the hook of that name; nothing for null or an unknown name.
    void deleteHook(const char* name);
    // Takes `body` (ownership passes) and stores it under its name, deleting
    // a hook stored there before. Nothing is stored for null or for a body
    // without a name (which is deleted).
    void insertHook(PostHookBody* body);

    std::size_t size() const { return hooks.size(); }

  private:
    _jyx_telva_utl::StringHashMap<PostHookBody*> hooks;
};

}  // namespace impl
}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_POSTHOOKS_H
