// The rows of the model builder's items under the built-in libraries of the
// library tree, and the row of an item's manual.
//
// Item path: a Tcl list naming an item from the root of the model builder's
// tree, {. TLM LIBRARY NAME...}; a child's path is its parent's with the
// child's name appended. Item data, as the model-builder client answers it
// (library_manager/dorvelin/DorvelinClient.h):
//
//   {NAME {KIND {VFSPATH CLASS {ICON} OPTIONS}}}
//
//   element 0               the name
//   element 1 1 1           CLASS: "esl::module::ModelDecl" (a model),
//                           "esl::module::PortDecl" (a port), or another
//   element 1 1 2 0         ICON, the icon of an item of another class
//   element 1 1 3           OPTIONS, a key/value list: "-modify_time" (the
//                           model builder's time stamp, seconds since the
//                           epoch, a 64-bit integer; absent or 0: unknown),
//                           "-master_port" (boolean), "-mbfile" (the .mb file)
//
// Icon: a model shows "model-template-modified" when its .mb file exists and
// is newer than the time stamp (a time stamp of 0 counts as older), else
// "model-template"; a port "initiator_socket" when "-master_port" is true,
// else "target_socket"; any other item the icon its data names.
//
// Label: the name; for a model, when its .mb file exists, "( FILE )" with
// the file's last component, and, when the time stamp is not 0, "  [ DATE ]"
// with the time stamp formatted by Tcl's clock as "%b %d %H:%M" in the
// local time zone: Cpu( Cpu.mb )  [ Mar 04 17:30 ].
//
// Malformed data: an item whose data is not a list of that shape (missing
// elements, a description or options that are no proper lists, a time stamp
// that is no integer) shows the plain icon of its class ("model-template"
// for a model) and its bare name; nothing here raises an error. A missing
// option reads as 0 or false.
//
// Children of an item (the shared makeChildren): the client's children of
// the path, in order, each as an item row, less those whose name is in the
// exclusion list (children inherit it); then, when the installation has the
// item's manual, TELVA_ROOT/docs/ + the path's elements from the third on
// joined by "/" + ".pdf" (".", "TLM", "protocols", "X" looks at
// $TELVA_ROOT/docs/protocols/X.pdf), a manual row for it. Without a client,
// or while the model builder has not listed the path yet (the client asks it
// to), there are no item children. File tests are made anew at every call;
// names are data, never evaluated.
//
// Rows keep the path, data and exclusion list they were made with; a
// changed item shows its new label, icon or children when its parent row is
// made again (the tree's rebuild). Main thread only.
#ifndef UI_DORVELIN_DORVELINITEMROWS_H
#define UI_DORVELIN_DORVELINITEMROWS_H

#include <cstdint>

#include "dynamic_tree/NodeIcons.h"
#include "dynamic_tree/NodeObject.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace dorvelin {

typedef _jyx_telva_utl::String String;
typedef _jyx_telva_tcl::utl::TclObject TclObject;
typedef _jyx_telva_tcl::dynamic_tree::NodeIcons NodeIcons;
typedef _jyx_telva_tcl::dynamic_tree::NodeObject NodeObject;

class DorvelinVFSItemNodeObject : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject {
  public:
    DorvelinVFSItemNodeObject(const TclObject& path, const TclObject& item,
                              const TclObject& exclusions);
    ~DorvelinVFSItemNodeObject() override;

    // The shared makeChildren with this row, its path and exclusions.
    bool makeChildren(bool onlyCheck) override;
    // Element 0 of the data.
    String getName() override;
    String getLabel() override;
    NodeIcons getIcon() override;

    // The .mb file of a model; null for another item.
    String getMBFileName() const;

    // Adds under `parent` the rows of the children of the item at `path`
    // (see the top), or, with `onlyCheck`, tells whether there is one.
    static bool makeChildren(NodeObject* parent, bool onlyCheck, const TclObject& path,
                             const TclObject& exclusions);

    // The item rows alone of makeChildren (no manual): what a built-in
    // library row shows under {. TLM LIBRARY}.
    static bool makeItemRows(NodeObject* parent, bool onlyCheck, const TclObject& path,
                             const TclObject& exclusions);

    // The manual of the item at `path`; null when TELVA_ROOT is unset or
    // empty (the file need not exist).
    static String getManualPath(const TclObject& path);

    const TclObject& getPath() const { return path; }
    const TclObject& getItem() const { return item; }

  private:
    // The parts of the data (see the top); false for malformed data.
    struct Declaration {
        String name;
        String className;
        String icon;
        int64_t modifyTime = 0;
        bool masterPort = false;
        String mbFile;
    };
    bool readDeclaration(Declaration& out) const;

    TclObject path;
    TclObject item;
    TclObject exclusions;
};

// The manual of an item: a PDF file.
class VFSItemDocumentationNodeObject : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject {
  public:
    explicit VFSItemDocumentationNodeObject(const String& file);
    ~VFSItemDocumentationNodeObject() override;

    // The file's last component.
    String getName() override;
    String getLabel() override;
    // "documentation_file".
    NodeIcons getIcon() override;

    const String& getFile() const { return file; }

  private:
    String file;
};

}  // namespace dorvelin
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DORVELIN_DORVELINITEMROWS_H
