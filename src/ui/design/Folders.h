// The folder rows of the design tree and the acceptors that fill them.
//
// A design row (HandleNodeObject.h) never lists its handle's children
// itself: it makes one folder per kind of child ("Ports", "Modules",
// "Processes", "Fields", ...). A folder holds the parent row's handle and an
// acceptor; when the tree asks for its children it takes the handle's
// user-facing children in the handle's own order and makes a design row for
// each child the acceptor accepts (the acceptor may answer another handle,
// the one the row shows: a placeholder's actual handle). The folder sorts
// nothing; the tree's sorter orders the rows.
//
// The acceptor also answers the folder's two show flags, read from the
// boolean options of the tree's filtering document (DesignInterfaces.h):
// items shown and folder shown. The tree's visibility filter turns them
// into the folder's visibility: items off hides the folder with its rows,
// items on and folder off dissolves the folder (its rows stand under the
// folder's parent), both on shows it.
//
//   acceptor                          kind / rule                    folder / items flag
//   DesignHandlesAcceptor(k)          design node of element kind k  by kind (Folders.cc)
//   ModuleHandlesAcceptor             modules, no hier. channels     ShowModulesFolder /
//   ShowModules PortHandlesAcceptor               ports but sub-kind 8 ShowPortsAndExports{Folder,}
//   ExportHandlesAcceptor             exports but TLM target ones    ShowPortsAndExports{Folder,}
//   HierChannelHandlesAcceptor        hierarchical channels          ShowChannels{Folder,}
//   SocketAttributesHandlesAcceptor   socket attributes by name      ShowAttributes{Folder,}
//   TLMSocketsHandlesAcceptor         initiator and target sockets   ShowTLMSockets{Folder,}
//   CurrentStackHandlesAcceptor       frames with a frame number     true / true
//   CodeHandlesAcceptor<T>            CodeHandlesAcceptor.h
//   IndexedElementsHandlesAcceptor    IndexFolders.h
//
// An sc_vector (systemc::ScVectorHandle) is one row in the folder of its
// elements' kind, standing for them where its first element would stand: a
// folder passes over a vector with elements and over the elements, but for
// the first, which its acceptor judges and the vector's row replaces (an
// empty vector is offered as it is, for "Other"). The vector's row lists
// its elements' rows (addVectorElements), in groups NAME[FIRST:LAST] of a
// power of ten beyond 110 as the index folders do
// (VectorGroupFolderNodeObject).
//
// Ownership. A folder holds its handle locked (ObjectWithHandle), its design
// document weakly and its acceptor strongly. Folders are made again each
// time their parent row's children are made; the collectors live for one
// createChildren call.
//
// Nothing here reports or throws of its own: a missing introspection,
// handle or document gives an empty folder or false options. Main thread
// only.
#ifndef UI_DESIGN_FOLDERS_H
#define UI_DESIGN_FOLDERS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "design/DesignElementKinds.h"
#include "document/Document.h"
#include "dynamic_tree/Node.h"
#include "object/Object.h"
#include "ui/design/DesignInterfaces.h"
#include "ui/tree/RowMixins.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {
class Handle;
class ScVectorHandle;
}  // namespace systemc

namespace ui {
namespace design {

typedef _jyx_telva_document::Document Document;
typedef _jyx_telva_v2::systemc::Handle Handle;

// ---- Acceptors ---------------------------------------------------------------------------------

// Chooses the children of one folder and answers its show flags.
class ChildHandleAcceptor : public virtual _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_utl::String String;

    explicit ChildHandleAcceptor(const String& label) : label(label) {}
    ~ChildHandleAcceptor() override;

    // Null leaves `child` out of the folder; any other handle is the one the
    // folder's row shows (it may differ from the child).
    virtual const Handle* acceptChild(const Handle* child) = 0;
    // Sets the folder flag and the items flag from the options of
    // `document` (the tree's filtering document).
    virtual void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) = 0;
    // Whether the folder's rows label themselves by their global names. False.
    virtual bool shouldHaveGlobalName() const;

    const String& getLabel() const { return label; }

  private:
    String label;
};

// Design nodes of one element kind.
class DesignHandlesAcceptor : public ChildHandleAcceptor, public Interfaces {
  public:
    typedef _jyx_telva_v2::design::DesignElementKinds::Kind Kind;

    DesignHandlesAcceptor(const String& label, Kind kind)
        : ChildHandleAcceptor(label), kind(kind) {}
    ~DesignHandlesAcceptor() override;

    // A placeholder is first replaced by its actual handle (one step; none:
    // rejected); then a DesignNodeHandle of the kind is accepted, but for the
    // module kind one whose element base name starts with "__Tramvelsyst__".
    const Handle* acceptChild(const Handle* child) override;
    // By kind: the table in Folders.cc.
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;

    // Follows placeholders to the first handle that is none; whether that is
    // a HierChannelHandle (false for null and a placeholder without target).
    static bool isHierChannelHandle(const Handle* handle);

    Kind getKind() const { return kind; }

  private:
    Kind kind;
};

// "Modules": modules that are no hierarchical channels.
class ModuleHandlesAcceptor : public DesignHandlesAcceptor {
  public:
    explicit ModuleHandlesAcceptor(const String& label);
    ~ModuleHandlesAcceptor() override;
    const Handle* acceptChild(const Handle* child) override;
};

// "Ports": ports whose port sub-kind is not 8.
class PortHandlesAcceptor : public DesignHandlesAcceptor {
  public:
    explicit PortHandlesAcceptor(const String& label);
    ~PortHandlesAcceptor() override;
    const Handle* acceptChild(const Handle* child) override;
};

// "Exports": exports that are no TLM target socket exports.
class ExportHandlesAcceptor : public DesignHandlesAcceptor {
  public:
    explicit ExportHandlesAcceptor(const String& label);
    ~ExportHandlesAcceptor() override;
    const Handle* acceptChild(const Handle* child) override;
};

// "Hierarchical Channels": any child that isHierChannelHandle, returned as
// it came (a placeholder included); the channel options.
class HierChannelHandlesAcceptor : public DesignHandlesAcceptor {
  public:
    explicit HierChannelHandlesAcceptor(const String& label);
    ~HierChannelHandlesAcceptor() override;
    const Handle* acceptChild(const Handle* child) override;
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;
};

// "Data Structure" (dataStructure true) and "Phase and Status" (false): the
// object attributes of a socket, split by the ending of their simple names
// ("Phase", "WriteStatus", "ReadStatus" go to "Phase and Status").
class SocketAttributesHandlesAcceptor : public DesignHandlesAcceptor {
  public:
    SocketAttributesHandlesAcceptor(const String& label, bool dataStructure);
    ~SocketAttributesHandlesAcceptor() override;
    const Handle* acceptChild(const Handle* child) override;

    bool dataStructure;
};

// "Sockets": TLM initiator and target sockets (a placeholder replaced by its
// actual handle).
class TLMSocketsHandlesAcceptor : public ChildHandleAcceptor, public Interfaces {
  public:
    explicit TLMSocketsHandlesAcceptor(const String& label) : ChildHandleAcceptor(label) {}
    ~TLMSocketsHandlesAcceptor() override;
    const Handle* acceptChild(const Handle* child) override;
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;
};

// "Stack": the function calls whose frame number is not -1; always shown.
class CurrentStackHandlesAcceptor : public ChildHandleAcceptor {
  public:
    explicit CurrentStackHandlesAcceptor(const String& label) : ChildHandleAcceptor(label) {}
    ~CurrentStackHandlesAcceptor() override;
    const Handle* acceptChild(const Handle* child) override;
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;
};

// ---- Folders
// -------------------------------------------------------------------------------------

// What every design folder is: a row over the parent row's handle, bound to
// the parent's design document, labelled, at a position among the folders
// its parent made (0 for the first; handed on unchanged to the groups and
// pages a folder makes).
class HandleFolderNodeObjectBase : public tree::ObjectWithDesign, public tree::ObjectWithHandle {
  public:
    typedef _jyx_telva_utl::String String;

    HandleFolderNodeObjectBase(Document* designDocument, const Handle* handle, const String& label,
                               int position);
    ~HandleFolderNodeObjectBase() override;

    // The design document; null once it is gone.
    Document* getDesignDocument() const override;
    void createChildren() override = 0;
    // True: a folder always shows as openable, even when it opens empty.
    bool hasChildren() override;
    // The label.
    String getName() override;
    // "Kind" becomes "general_folder"; no other column.
    void setColumnData() override;
    // The folder flag and the items flag (both start true) from the options
    // of `document`, the tree's filtering document.
    virtual void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) = 0;
    // Whether the rows in this folder label themselves by their global names.
    virtual bool shouldHaveGlobalName() const = 0;

    const String& getFolderLabel() const { return label; }
    int getPosition() const { return position; }

  protected:
    // The folder's own tree entry (Node of this object).
    _jyx_telva_tcl::dynamic_tree::Node getOwnNode() const;

  private:
    mutable _jyx_telva_object::WeakObjRef<Document> designDocument;
    String label;
    int position;
};

// A folder whose children are those its acceptor accepts.
class HandleFolderNodeObject : public HandleFolderNodeObjectBase {
  public:
    // The folder's label is the acceptor's (null without acceptor).
    HandleFolderNodeObject(Document* designDocument, const Handle* handle,
                           ChildHandleAcceptor* acceptor, int position);
    ~HandleFolderNodeObject() override;

    // Needs the folder's introspection and handle; a design row for each
    // accepted user-facing child, in the handle's child order.
    void createChildren() override;
    // Both true, then the acceptor's answer (when there is one).
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;
    // The acceptor's answer; false without acceptor.
    bool shouldHaveGlobalName() const override;

    ChildHandleAcceptor* getAcceptor() const { return acceptor; }

    // The groups for `count` elements (IndexFolders.h): (group size, group
    // count); (0, 0) lists the elements directly.
    static std::pair<unsigned long, unsigned long> defineIndexedFolderParameters(
        unsigned long count);

  protected:
    // Makes a design row for `handle` (bound to the folder's design
    // document) under `node`, the folder's entry. Nothing for null.
    void addHandleRow(const _jyx_telva_tcl::dynamic_tree::Node& node, const Handle* handle);

  private:
    _jyx_telva_object::ObjRef<ChildHandleAcceptor> acceptor;
};

// "Socket Bindings" under a socket whose children hold both TLM socket
// bindings and port bindings: for each TLM socket binding, the socket at the
// other end, the forward and the backward interface. Its flags (folder off,
// items on) dissolve it; its rows show global names.
class SocketFolderNodeObject : public HandleFolderNodeObjectBase {
  public:
    SocketFolderNodeObject(Document* designDocument, const Handle* handle, const String& label,
                           int position);
    ~SocketFolderNodeObject() override;

    void createChildren() override;
    // Folder false, items true.
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;
    // True.
    bool shouldHaveGlobalName() const override;

    // Receives the socket's children during one createChildren.
    class CreateChildren : public _jyx_telva_utl::OutIterator<const Handle*> {
      public:
        CreateChildren(const _jyx_telva_tcl::dynamic_tree::Node& node, Document* designDocument,
                       bool targetSocket);
        void push(const Handle* child) override;

        _jyx_telva_tcl::dynamic_tree::Node node;
        Document* designDocument;
        bool targetSocket;
    };
};

// "MB Dynamic Processes" under the design root's row: its handle is the
// design root's MB dynamic process root. It makes children only while that
// is the MB root of the design root now: the one of the namespace the design
// document has loaded (the handle's own namespace without a design
// document). A folder left over from a design read before opens empty.
class MBDynamicProcessRootFolderNodeObject : public HandleFolderNodeObject {
  public:
    MBDynamicProcessRootFolderNodeObject(Document* designDocument, const Handle* handle,
                                         ChildHandleAcceptor* acceptor, int position);
    ~MBDynamicProcessRootFolderNodeObject() override;
    void createChildren() override;
};

// Elements FIRST .. LAST of an sc_vector (the folder's handle), labelled
// "NAME[FIRST:LAST]"; always shown.
class VectorGroupFolderNodeObject : public HandleFolderNodeObjectBase {
  public:
    VectorGroupFolderNodeObject(Document* designDocument, const Handle* vector, uint64_t first,
                                uint64_t last, int position);
    ~VectorGroupFolderNodeObject() override;

    void createChildren() override;
    // Both true.
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;
    // False.
    bool shouldHaveGlobalName() const override;

  private:
    uint64_t first;
    uint64_t last;
};

// Under the row `row` of `vector`: a design row for each element, or the
// groups of them beyond 110.
void addVectorElements(_jyx_telva_tcl::dynamic_tree::NodeObject* row, Document* designDocument,
                       const systemc::ScVectorHandle* vector);

namespace impl {

// The children of a design node that are parts of a TLM socket among them:
// an object a library made inside a socket the user made (a target
// socket's own port, an initiator socket's own export, a simple target
// socket's event queue), told by its address lying inside the socket's
// object (its type's size in the types database; none without one); and
// the thread a simple target socket (tlm_utils::simple_target_socket and
// its tagged form) spawns in its module when the simulation starts, which
// SystemC names "b2nb_thread_N". The tree leaves them out: the socket
// stands for them (docs/main-window.md).
//
// PROBLEM: the spawned thread lies outside the socket and the program's
// walk tells nothing of who spawned it: it is told by its name in a module
// that holds such a socket, so a process of the user's own named so there
// is left out too.
class SocketParts {
  public:
    // The parts among the children of `parent` (made when needed).
    explicit SocketParts(const Handle* parent);
    // Whether `child` is one of them.
    bool contains(const Handle* child) const;

  private:
    // The sockets' objects: first address, one past the last, sorted.
    std::vector<std::pair<uint64_t, uint64_t>> sockets;
    // Some child is a simple target socket.
    bool spawning = false;
};

// Receives a folder's children during one createChildren: a design row for
// each child the acceptor accepts (an sc_vector's elements as its one row,
// a socket's parts as none, see the top).
class CreateChildren : public _jyx_telva_utl::OutIterator<const Handle*> {
  public:
    CreateChildren(const _jyx_telva_tcl::dynamic_tree::Node& node, Document* designDocument,
                   ChildHandleAcceptor* acceptor, const Handle* parent);
    void push(const Handle* child) override;

    _jyx_telva_tcl::dynamic_tree::Node node;
    Document* designDocument;
    ChildHandleAcceptor* acceptor;
    SocketParts parts;
};

// A design row for `handle` bound to `designDocument` under `node`; nothing
// for a null handle.
void addDesignRow(const _jyx_telva_tcl::dynamic_tree::Node& node, Document* designDocument,
                  const Handle* handle);

}  // namespace impl

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_FOLDERS_H
