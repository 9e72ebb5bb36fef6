// A project's code-file map: each source file that the project's types
// database records (the code file, as the database spells it) under the
// project's own listing of that file (the project file, as the project's
// Files lists it), or under the code file itself when the project lists no
// file of that simple name; and the link that rebuilds it.
//
// Keys are compared as files, not as texts: each key is held under its
// canonical form (environment references $NAME, ${NAME}, $(NAME) replaced
// from the process environment, then symbolic links and "." / ".." resolved
// when the file exists), so a key spelt through a link or a variable finds
// the same entry. Of two keys naming the same file only the first inserted
// is kept.
//
// Main thread only (the rebuild reads the files map through Tcl).
#ifndef PROJECT_CODEFILEMAP_H
#define PROJECT_CODEFILEMAP_H

#include <map>
#include <string>
#include <utility>

#include "document/Link.h"
#include "document/tcl/VariableModels.h"
#include "object/FileData.h"
#include "object/InterfaceID.h"
#include "project/ProjectInterfaces.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace project {

class CodeFileMapModel : public _jyx_telva_object::DefaultObject, public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;

    static _jyx_telva_object::ModelID<CodeFileMapModel> ID;

    // Empties the map and fills it from the project's loaded types database
    // and the files map: nothing without a document, a TypesDataHolder with
    // a loaded database, or a FilesMapModel (through inheritance).
    void rebuild(_jyx_telva_document::Document* project);
    // Inserts unless a key naming the same file is present.
    void insert(const String& projectFile, const String& codeFile);
    // The code file of the key naming the same file as `projectFile`; null.
    String getCodeFileName(const String& projectFile) const;
    // The key (as inserted) of the first entry in key order whose code file
    // is this text; null when none.
    String getProjectFileName(const String& codeFile) const;
    unsigned size() const { return unsigned(entries.size()); }

    // The canonical form of a path (file comment).
    static std::string canonical(const String& path);

  private:
    // canonical key -> (key as inserted, code file)
    std::map<std::string, std::pair<String, String>> entries;
};

// Rebuilds the project's code-file map at construction and whenever the
// project's types database or the files map tells of a change. Owned by the
// project document, which it holds weakly.
class CodeFileMapLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent>,
      public _jyx_telva_document::Link<_jyx_telva_utl::filedata::FileDataChangeListener,
                                       _jyx_telva_utl::filedata::FileDataChangeEvent>,
      public Interfaces {
  public:
    explicit CodeFileMapLink(_jyx_telva_document::Document* project);
    void run(_jyx_telva_document::Document* project) override;
};

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_CODEFILEMAP_H
