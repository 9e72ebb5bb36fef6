// The nodes of the library tree and how each lists its children from disk.
//
// clang-format off
//   class                       kind, key              name      children (in this order)
//   TelvaRootAFSNode            root, 1                "/"       one library per name of the
//                                                                Librarian (builtin, standard,
//                                                                normal)
//   LibraryAFSNode              library, 2             L         block-diagram units, model-
//                                                                builder units, model-interface
//                                                                units, files
//   BlockDiagramUnitAFSNode     schematics, 16         U         symbols, documentation files
//   MifcUnitAFSNode             mifc_unit, 64          U         symbols, documentation files
//   MBUnitAFSNode               mbunit, 32             U         (library_manager/MBUnit.h)
//   GraphicalSymbolAFSNode      symbol, 256            its name  none
//   FileAFSNode                 file, 1024             last path component   none
//   SimulationDirectoryAFSNode  simulation_directory,  last path component   none
//                               2048
//   PlaceholderTelvaAFSNode     the subclass's                   its actual node's
// clang-format on
//
// What each answers beside (L the library, U the unit, "" the empty text):
//
//   node          getReprObjectPath          getDorvelinVFSPath  isBuiltin, isStandard
//   root          ""                         /TLM                false
//   library       L                          /TLM/L              by the library's kind
//   unit          L.U                        /TLM/L/U            the parent library's
//   side object   parent's + ".<side_        null                false
//                 objects>." + name (null
//                 without parent)
//   file          ""                         ""                  the parent's when it is a
//                                                                library, else false
//   simulation    ""                         ""                  false
//   directory
//
// Listing a library with actual path A (one reading of the directory,
// library_manager/DirectoryListing.h, answering as Tcl's glob of the
// patterns below would, in the directory's order; a missing directory lists
// nothing):
//   1. block-diagram units: each directory N of A holding "body.bdb" is the
//      unit N without a trailing ".schematics", unit file A/U.h, unit
//      directory A/U.schematics;
//   2. "*.mb" files: model-builder units named by the file's root name;
//   3. "*.mifc" files: model-interface units;
//   4. the regular files of the 22 header, source and documentation
//      patterns ("*.h", "*.hpp", ... "*.PS"; pattern by pattern), typed by
//      getFileType; other files give no node.
// A unit lists the "*.syb" files of its unit directory as symbols, then the
// regular files A/R.txt, A/R.TXT, A/R.doc, A/R.DOC, A/R.pdf, A/R.PDF,
// A/R.html, A/R.HTML, A/R.htm, A/R.HTM, A/R.ps and A/R.PS that exist (R the
// root name of its unit file, taken literally: a glob character in it
// matches only itself) as documentation files; the library lists those too.
//
// File types (getFileType; tests in this order, extensions exact):
//   source ".c" ".cpp" ".C" ".cxx" ".cc"; header ".h" ".hpp" ".H" ".hxx"
//   ".hh"; learn report: the path matches "*_learning_report.html"; RTL
//   power: the last component is "allowed_signals.txt", "power_report.html",
//   "toggle_counts.txt" or "map_signals_2_sc.txt"; documentation ".txt"
//   ".TXT" ".doc" ".DOC" ".pdf" ".PDF" ".html" ".HTML" ".htm" ".HTM" ".ps"
//   ".PS"; anything else OTHER_FILE.
//
// A library whose actual path is missing, not a directory or not readable
// lists no children and is reported once (per path, until it lists again)
// on the "library" debug channel; the other libraries still list, and the
// Librarian's lists are not touched. A directory that is there and cannot
// be read -- a library's, a unit's symbols folder, a block diagram's
// "N.schematics" -- is also told as a problem (library_manager/Problems.h).
//
// Names come from the disk and are never evaluated: no listing or file test
// goes through Tcl, so a name with blanks, braces, brackets, dollars or a
// leading "-" is only text. Main thread only.
#ifndef LIBRARY_MANAGER_LIBRARYNODES_H
#define LIBRARY_MANAGER_LIBRARYNODES_H

#include <memory>

#include "library_manager/DirectoryListing.h"
#include "library_manager/Librarian.h"
#include "library_manager/TelvaAFSNode.h"
#include "object/Object.h"
#include "utl/Collector.h"

namespace _jyx_telva_v2 {
namespace library_manager {

class LibraryManager;
class UnitAFSNode;

class TelvaRootAFSNode : public TelvaAFSNode {
  public:
    // The root of `manager`'s namespace (null: the manager registered on the
    // main document, if any).
    explicit TelvaRootAFSNode(const LibraryManager* manager = nullptr);

    // One library node per name of the Librarian, with its formal path.
    void createAFSChildren() const override;
    uint64_t getNodeKey() const override { return 1; }
    String getNodeName() const override { return String("/"); }
    String getNodeKind() const override { return TELVA_ROOT_AFS_KIND; }
    String getReprObjectPath() const override { return String(""); }
    String getDorvelinVFSPath() const override { return String("/TLM"); }
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

    class ChildrenCollector;
};

class LibraryAFSNode : public TelvaAFSNode {
  public:
    // Asks the Librarian for the library kind of `name`.
    LibraryAFSNode(const TelvaAFSNode* parent, const String& name, const String& formalPath);

    // The four listings of the top; nothing without a formal path or for a
    // directory that cannot be listed.
    void createAFSChildren() const override;
    uint64_t getNodeKey() const override { return 2; }
    String getNodeName() const override { return name; }
    String getNodeKind() const override { return LIBRARY_AFS_KIND; }
    String getReprObjectPath() const override { return name; }
    String getDorvelinVFSPath() const override;
    bool isBuiltin() const override { return kind == BUILTIN_LIBRARY; }
    bool isStandard() const override { return kind == STANDARD_LIBRARY; }
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

    const String& getFormalPath() const { return formalPath; }
    LibraryKind getLibraryKind() const { return kind; }
    // The formal path with its environment references substituted
    // (Librarian::convertFormalToActual), computed once and kept while it is
    // not empty; the empty or null text without a formal path.
    String getLibraryPathActual() const;

    // The unit whose unit file has the last component of `path`, in the
    // library whose actual path is the directory of `path`; null when there
    // is none (or no library manager).
    static const UnitAFSNode* getUnitByFile(const String& path);

    // The four steps of createAFSChildren, over one reading of the
    // directory.
    void createBlockDiagramUnits(const DirectoryListing& listing) const;
    void createMBUnits(const DirectoryListing& listing) const;
    void createMIFCUnits(const DirectoryListing& listing) const;
    void createFiles(const DirectoryListing& listing) const;

    // The reading of the directory its children were made from, while it
    // still stands for the directory (DirectoryListing::isCurrent); else
    // null.
    const DirectoryListing* getCurrentListing() const;

    class GetUnitByFile;

  private:
    String name;
    String formalPath;
    mutable String actualPath;
    LibraryKind kind;
    // Kept while the node lives: its units ask it instead of the disk.
    mutable std::shared_ptr<const DirectoryListing> listing;
};

class UnitAFSNode : public TelvaAFSNode {
  public:
    UnitAFSNode(const TelvaAFSNode* parent, const String& unitName);

    // createPorts, createSideObjects, createFilesChildren.
    void createAFSChildren() const override;
    String getNodeName() const override { return unitName; }
    String getReprObjectPath() const override;
    String getDorvelinVFSPath() const override;
    bool isBuiltin() const override;
    bool isStandard() const override;

    // The file that defines the unit.
    virtual String getUnitFile() const = 0;
    // The unit file (when not empty), then every "*.syb" of the unit
    // directory; false as soon as the collector refuses one.
    virtual bool getAllUnitFiles(const _jyx_telva_utl::StringConstCollector& collector) const;
    // Nothing here (model-builder units make their ports).
    virtual void createPorts() const;
    // The symbols of the unit directory.
    virtual void createSideObjects() const;
    // The documentation files of the library named after the unit file.
    virtual void createFilesChildren() const;

    // The parent library, or null.
    const LibraryAFSNode* getLibrary() const;
    // Its name; null without a parent library.
    String getLibraryName() const;
    // The library's actual path joined with prefix + suffix (the unit name
    // as prefix in the one-argument form); null without a parent library.
    String calculateUnitFile(const String& prefix, const String& suffix) const;
    String calculateUnitFile(const String& suffix) const;
    // The library's actual path joined with the unit name + ".schematics";
    // null without a parent library.
    String calculateUnitDirectory() const;

  protected:
    // The file tests for the unit's files: the library's current reading
    // answers for the names of its directory.
    DirectoryListing::Files libraryFiles() const;

    String unitName;
};

class BlockDiagramUnitAFSNode : public UnitAFSNode {
  public:
    BlockDiagramUnitAFSNode(const TelvaAFSNode* parent, const String& unitName,
                            const String& unitFile);
    uint64_t getNodeKey() const override { return 16; }
    String getNodeKind() const override { return BLOCK_DIAGRAM_UNIT_AFS_KIND; }
    String getUnitFile() const override { return unitFile; }
    // The unit's files, then the "*.bdb" and "old_context" of the unit
    // directory.
    bool getAllUnitFiles(const _jyx_telva_utl::StringConstCollector& collector) const override;
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

  private:
    String unitFile;
};

class MifcUnitAFSNode : public UnitAFSNode {
  public:
    MifcUnitAFSNode(const TelvaAFSNode* parent, const String& unitName, const String& unitFile);
    uint64_t getNodeKey() const override { return 64; }
    String getNodeKind() const override { return MIFC_UNIT_AFS_KIND; }
    String getUnitFile() const override { return unitFile; }
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

  private:
    String unitFile;
};

class SideObjectAFSNode : public TelvaAFSNode {
  public:
    SideObjectAFSNode(const TelvaAFSNode* parent, const String& name);

    // None.
    void createAFSChildren() const override;
    uint64_t getNodeKey() const override { return 128; }
    String getNodeName() const override { return name; }
    String getNodeKind() const override { return SIDE_OBJECT_AFS_KIND; }
    String getReprObjectPath() const override;
    String getDorvelinVFSPath() const override { return String(); }

    virtual String getSideObjectFile() const = 0;
    // The side-object file when not empty; the collector's answer, else true.
    virtual bool getAllObjectFiles(const _jyx_telva_utl::StringConstCollector& collector) const;
    // The name of the parent unit; null when the parent is no unit.
    String getUnitName() const;

  protected:
    String name;
};

class GraphicalSymbolAFSNode : public SideObjectAFSNode {
  public:
    GraphicalSymbolAFSNode(const TelvaAFSNode* parent, const String& name,
                           const String& sideObjectFile);
    uint64_t getNodeKey() const override { return 256; }
    String getNodeKind() const override { return GRAPHICAL_SYMBOL_AFS_KIND; }
    String getSideObjectFile() const override { return sideObjectFile; }
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

  private:
    String sideObjectFile;
};

class FileAFSNode : public TelvaAFSNode {
  public:
    enum FileType {
        HEADER_FILE = 0,
        SOURCE_FILE = 1,
        DOCUMENTATION_FILE = 2,
        LEARN_REPORT_FILE = 3,
        RTL_POWER_FILE = 4,
        OTHER_FILE = 5,
    };

    // The name is the last component of `path`.
    FileAFSNode(const TelvaAFSNode* parent, const String& path, FileType type);

    // None.
    void createAFSChildren() const override;
    uint64_t getNodeKey() const override { return 1024; }
    String getNodeName() const override { return name; }
    String getNodeKind() const override { return FILE_AFS_KIND; }
    String getReprObjectPath() const override { return String(""); }
    String getDorvelinVFSPath() const override { return String(""); }
    bool isBuiltin() const override;
    bool isStandard() const override;
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

    const String& getPath() const { return path; }
    FileType getType() const { return type; }

    // The classification of the top.
    static FileType getFileType(const String& path);
    // Tcl's `string match "*_learning_report.html" path`.
    static bool isLearnReportFile(const String& path);
    // False for a null or empty path; else whether the last component is one
    // of the four RTL power file names.
    static bool isRTLPowerFile(const String& path);

  private:
    String path;
    String name;
    FileType type;
};

class SimulationDirectoryAFSNode : public TelvaAFSNode {
  public:
    SimulationDirectoryAFSNode(const TelvaAFSNode* parent, const String& path);

    // None.
    void createAFSChildren() const override;
    uint64_t getNodeKey() const override { return 2048; }
    String getNodeName() const override { return name; }
    String getNodeKind() const override { return SIMULATION_DIRECTORY_AFS_KIND; }
    String getReprObjectPath() const override { return String(""); }
    String getDorvelinVFSPath() const override { return String(""); }
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

    const String& getPath() const { return path; }

  private:
    String path;
    String name;
};

// A node that stands for another one (its actual node, held weakly): its
// user-friendly children are the actual node's. Kind, key, name and the two
// paths are the subclass's; this system makes no placeholders itself.
class PlaceholderTelvaAFSNode : public TelvaAFSNode {
  public:
    PlaceholderTelvaAFSNode(const TelvaAFSNode* parent, const TelvaAFSNode* actual,
                            const String& text);

    // None of its own.
    void createAFSChildren() const override;
    // The actual node while it lives, else null.
    const afs::AFSNode* getAFSTransparentReplacement() const override;
    const TelvaAFSNode* getActual() const;
    void dispatch(TelvaAFSNodeVisitor& visitor) const override;

    const String& getText() const { return text; }

  private:
    _jyx_telva_object::ConstWeakObjRef<TelvaAFSNode> actual;
    String text;
};

// The last component of a path (the text after the last "/"); the whole
// text without one; null for null.
String lastPathComponent(const String& path);
// `first` joined with `second` by the rule of StringBuffer::chainPathElement.
String joinPath(const String& first, const String& second);

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_LIBRARYNODES_H
