// The unit and file rows of the library tree: each is a node row over its
// library node (LibraryNodeObjects.h) and a file row of the library
// (ui/filesview/FileRows.h) at once.
//
//   row                 made by              name, label        icon      columns   children
//   UnitAFSNodeObject   a units folder,      the file row's     the node  the file  the node row's
//   folders;
//                       over a unit and      (its main file     row's     row's     for a
//                       block-diagram its main file        as given) unit then the file
//                                                                                   row's code
//                                                                                   folders
//   FileAFSNodeObject   a file folder,       name: the node's   the file  the file  the file row's
//   code
//                       over a file node     (the key); label:  row's     row's     folders
//                                            the file row's
//                                            (the file's path)
//
// The label of a model-builder unit's row is followed by " (evaluating…)"
// while its body is read aside (library_manager/MBUnit.h). The library of
// either row is that of the nearest library row above it
// (LibraryFileNodeObject::getLibraryName). Main thread only.
#ifndef UI_LIBRARY_LIBRARYFILEROWS_H
#define UI_LIBRARY_LIBRARYFILEROWS_H

#include "ui/filesview/FileRows.h"
#include "ui/library/LibraryNodeObjects.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

class UnitAFSNodeObject : public TelvaAFSNodeObject, public filesview::LibraryFileNodeObject {
  public:
    // The node part holds `unit`, the file part shows `file`.
    UnitAFSNodeObject(const library_manager::UnitAFSNode* unit, const String& file);
    // The same when whether `file` is a directory is known.
    UnitAFSNodeObject(const library_manager::UnitAFSNode* unit, const String& file,
                      bool isDirectory);
    ~UnitAFSNodeObject() override;

    String getName() override;
    String getLabel() override;
    NodeIcons getIcon() override;
    void setColumnData() override;
    // The node row's folders; with check-only a true answer returns at
    // once. Then, for a block-diagram unit only, the file row's children in
    // the same mode; the node row's true answer, else the file row's.
    bool makeChildren(bool onlyCheck) override;
};

class FileAFSNodeObject : public TelvaAFSNodeObject, public filesview::LibraryFileNodeObject {
  public:
    // The node part holds `file`, the file part shows its path.
    explicit FileAFSNodeObject(const library_manager::FileAFSNode* file);
    ~FileAFSNodeObject() override;

    String getName() override;
    String getLabel() override;
    NodeIcons getIcon() override;
    void setColumnData() override;
    bool makeChildren(bool onlyCheck) override;
};

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_LIBRARY_LIBRARYFILEROWS_H
