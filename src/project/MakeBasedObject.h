// The base of the project and workspace models: the owner of a generated
// make file, and the expansion of texts that use make variables by asking
// GNU make itself.
//
// A derived class says where the make file lives and writes its text
// (createMakefile); this class writes it when needed, runs make on it
// (MakeRun.h: without a shell, its exit status read) with the printing
// targets of the installation's make files (v2home/make/postMakefile), and
// caches what make answers.
//
// States of the make file:
//   1. not written   at start, after invalidateMakefile, after a failed write
//   2. written       its modification time, size and inode are remembered;
//                    a make run first checks them and writes the file anew
//                    when they changed (someone edited or removed it)
// The file is written whole through FileWrites (a temporary file renamed
// into place), so a failed write leaves the old file and state 1.
//
// Invariants (checkInvariants): no text is under expansion between calls;
// only texts holding "$" are cached.
//
// Caches, all emptied by invalidateMakefile:
//   expanded strings   text -> its expansion; filled by expandString (one
//                      make run per variable the first time) and by the fill
//                      of several texts in one run
//   path variables     the document's PathVariables pairlist with values
//                      expanded, once computed
//   basic cache filled fillBasicExpandedStringsCache ran successfully
// A failed make run (an Exception) caches nothing.
//
// Two kinds of text reach make:
//   expressions     what a project holds and users write: paths with path
//                   variables ("$PRJDIR/src/a.cpp"), include folders, a
//                   definition's value. Only variable references are
//                   expanded -- $NAME, $(NAME), ${NAME} with NAME of
//                   letters, digits and "_" -- and $$ is a dollar; every
//                   other "$" is data (expressionText): "$(shell ...)",
//                   "$(call ...)", "$(X:a=b)", "$($(X))" come back as
//                   written, so nothing a project file says runs.
//   make texts      the program's own texts, which call the installation's
//                   functions ("$(call v2_fix_for_win,...)"); expandMakeText.
//
// Expanding a make text: a text without "$" is itself; a cached text its
// cached value; otherwise the text's references are substituted one by one
// (ShellUtilities::substituteEnvVariables with this object as the getter:
// $NAME, $(NAME), ${NAME}, $$), each variable "$(NAME)" being expanded by
// its own make run the first time, and a function call inside "$(...)"
// printed by make as a whole once its inner references are replaced. A text
// handed to make is passed through ::Utilities::escapeForMake (shell-style
// $NAME becomes $(NAME), "#" and line ends protected). An expression is
// expanded as the make text expressionText makes of it (the cache holds
// make texts: an expression that only refers to variables is its own make
// text).
//
// Values come back one per line (MakeRun::decodeLine), never split at
// blanks: "My Projects/x" stays whole, a path variable keeps its whole value,
// expandStrings gives one result per element.
//
// Main thread only: make runs change the process environment for their
// time, and escaping evaluates Tcl.
#ifndef PROJECT_MAKEBASEDOBJECT_H
#define PROJECT_MAKEBASEDOBJECT_H

#include <sys/types.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "document/ui/ApplicationInterfaces.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {

// (It answers `get` as a StringGetter does, through an adapter: the object
// model's destructors may throw, StringGetter's may not, so one class
// cannot derive from both.)
class MakeBasedObject : public virtual _jyx_telva_object::DefaultObject,
                        public _jyx_telva_v2::Interfaces {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_document::Document Document;

    // Held weakly: the document owns this model.
    explicit MakeBasedObject(Document* document);
    ~MakeBasedObject() override;

    // The owning document, or null once it is gone.
    Document* getDocument() const;

    // The StringGetter operation: expandString of "$(" name ")" (a name
    // that is no variable name is data: "$(shell x)" stays as written).
    String get(const String& name) const;

    // Forgets the make file and every expansion (state 1, caches empty).
    virtual void invalidateMakefile();
    // Writes the make file's whole text.
    virtual void createMakefile(_jyx_telva_utl::OutputStream& out) const = 0;
    virtual String getMakefileName() const = 0;
    virtual String getMakefileDirectory() const = 0;
    // Throws when the make file would not be this object's alone (another
    // object would write the same file); nothing by default.
    virtual void checkMakefileOwner() const {}
    // The directory and the name joined (StringBuffer::chainPathElement).
    String getMakefilePath() const;

    // The expression with its variable references expanded (file comment).
    // Throws when make fails or the text cannot be escaped; nothing is
    // cached then.
    String expandString(const String& text) const;
    // Each element expanded as an expression: a list of as many results, in
    // order. A null list is returned unchanged. Texts not cached yet are
    // asked for in one make run where they can be (see
    // fillBasicExpandedStringsCache).
    TclObject expandStrings(const TclObject& texts);
    // The expression expanded by a make run with extra command-line words
    // (`options`, split as a shell would split them, never given to one);
    // not cached. A text without "$" is returned unchanged.
    String expandStringWithAdditionalMakeOptions(const String& text, const String& options) const;
    // The program's own make text expanded, function calls included (file
    // comment). Never give it a text a user or a file wrote: expandString.
    String expandMakeText(const String& text) const;
    // Expands the program's make texts in one make run and caches each
    // (nothing when this ran successfully since the last invalidation); an
    // expression among them is read as a make text. make splits its list
    // at the blanks outside parentheses and reads a run of blanks as one:
    // texts holding a tab, a line end or two blanks in a row are left out of
    // the run (expandString asks for them when needed). When make prints
    // another number of values than it was given texts, nothing of the run
    // is cached and the texts are expanded one by one.
    void fillBasicExpandedStringsCache(const TclObject& texts);
    // The document's PathVariables pairlist with expanded values; the
    // pairlist itself when no value holds "$" (no make run); else what
    // print_path_variables prints (NAME=VALUE lines, values whole).
    TclObject getExpandedPathVariables();

    // Writes the make file when it is missing, changed on disk, or not
    // written since the last invalidation. Throws (FileWrites' message) when
    // it cannot be written; the state is then "not written". A name too long
    // for a file (a long project name) is said so before anything is tried.
    void ensureMakefileCreation() const;
    // ensureMakefileCreation, then make on the make file with these
    // arguments (MakeRun::run); make's standard output.
    std::string runMakeFile(const std::vector<std::string>& arguments) const;

    // A null path gives null; an empty path, one beginning with "$" or "/"
    // is returned unchanged; any other is joined behind $PWD, or behind the
    // working directory of the process when PWD is unset.
    static String makeRelativePathAbsolute(const String& path);

    // ---- Expressions -------------------------------------------------------

    // The length of the variable reference at `text` -- "$NAME", "$(NAME)"
    // or "${NAME}", NAME of letters, digits and "_" -- or 0 when the "$"
    // there begins none ("$$", "$(shell x)", "$(X", a "$" at the end).
    static size_t referenceLength(const char* text);
    // The expression as a make text that expands nothing but its variable
    // references: "$$" and each reference stay, every other "$" is doubled
    // ("$(shell touch x)/a" gives "$$(shell touch x)/a"; "$PRJDIR/$(X)/$$"
    // stays). Still in the notation of ::Utilities::escapeForMake's input.
    static std::string expressionText(const char* text);

    // ---- Names of the file system in make files --------------------------
    //
    // A path or a name that comes from the file system or the environment
    // (a project's folder and file, PWD, the make file's path, the
    // installation) is data, never make text: it is written so that make
    // reads it back exactly, or refused.

    // The text as the value of a make assignment that make takes literally:
    // "$" written "$$", "#" $(v2_hash), a final backslash followed by
    // $(v2_empty) (it would continue the line), a leading blank or tab
    // preceded by $(v2_empty) (make would drop it). A line end cannot be
    // written: refuseName.
    static std::string makeLiteral(const char* text);
    // The path as a word of an include line: "$" written "$$", "#" "\#" and
    // a blank "\ "; a tab, a line end or a backslash cannot be written
    // there: refuseName.
    static std::string makeIncludePath(const char* text);
    // "The name NAME cannot be used in a make file: CHARACTER" (the
    // character itself, or "a line end", "a carriage return", "a tab").
    static std::string nameRefusal(const std::string& name, char c);
    // Throws nameRefusal's message.
    [[noreturn]] static void refuseName(const std::string& name, char c);

    // Asserts the invariants (debug builds): between calls no text is under
    // expansion; every cached text holds "$" (others are never cached).
    void checkInvariants() const;

    // Test and benchmark access: the number of make runs started by this
    // object, and whether the make file is in state 2.
    unsigned getMakeRunCount() const { return makeRuns; }
    bool isMakefileWritten() const { return makefileWritten; }

  private:
    // The texts of the list that need make, are not cached and can be asked
    // for in one run (fillBasicExpandedStringsCache).
    std::vector<std::string> textsForOneRun(const TclObject& texts) const;
    // Expands `texts` in one run; false (nothing cached) when make printed
    // another number of values.
    bool expandTogether(const std::vector<std::string>& texts);
    // ::Utilities::escapeForMake of the text; throws when the script
    // library cannot escape it.
    static std::string escape(const String& text);
    // The single value of a print_test_variable_value run: its last line.
    static std::string singleValue(const std::string& output);

    _jyx_telva_object::WeakObjRef<Document> document;
    mutable std::unordered_map<std::string, std::string> expandedStrings;
    TclObject expandedPathVariables;
    mutable bool makefileWritten;
    mutable struct timespec makefileTime;
    mutable off_t makefileSize;
    mutable ino_t makefileInode;
    mutable String textUnderExpansion;
    bool basicCacheFilled;
    mutable unsigned makeRuns;
};

}  // namespace _jyx_telva_v2

#endif  // PROJECT_MAKEBASEDOBJECT_H
