// The Librarian: the list of model libraries the library tree shows, each
// with its name and formal path.
//
// A formal path may hold environment references ('$LIBS/cpu'); the actual
// path is the formal path with them substituted from the process
// environment's snapshot (utl/Env.h, Environ::updateProcessEnviron(false):
// taken at its first use; a caller that changes a variable later refreshes
// it). Three kinds of library, always listed in this order:
//
//   builtin   "protocols" and "Generic_Library", empty paths; never
//             redefined by a list
//   standard  the document's list model StandardLibrariesMap
//   normal    the document's list model LibrariesMap (also "regular"),
//             updated from the model builder
//
// Library list format (both list models, updateLibrariesMap,
// addUnresolvedLibraries, the keyed lists it answers): a flat Tcl list of
// pairs 'name1 path1 name2 path2 ...'; an odd last name gets an empty path.
// The paths are formal ones except in getAllLibrariesActualKeyedList and in
// the lists given to updateLibrariesMap and addUnresolvedLibraries.
//
// Invariants (checkInvariants, debug builds):
//   1. A name is a key of at most one of the three maps.
//   2. Each list of names holds every key of its map once, and nothing else.
//   3. No name is empty.
// Updates read the document's models at the time of the call; nothing
// watches them. A normal library hides a standard library of the same name.
// The actual-to-formal maps give a library reported by its actual path (by
// the model builder) back its formal path: an entry is made only for a
// formal path holding "$", and a formal path already recorded for an actual
// path stays unless it is longer than the actual path.
//
// Lifetime: a Librarian is a model of a document (Librarian::ID) or the
// process-wide default of LibraryManager::getLibrarian; it holds its
// document weakly. Without a live document (or without list models there)
// reads yield empty lists and writes are skipped. Main thread only.
#ifndef LIBRARY_MANAGER_LIBRARIAN_H
#define LIBRARY_MANAGER_LIBRARIAN_H

#include <vector>

#include "document/Document.h"
#include "document/ui/ApplicationInterfaces.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// What getLibraryKind answers.
enum LibraryKind { BUILTIN_LIBRARY = 0, STANDARD_LIBRARY = 1, NORMAL_LIBRARY = 2, NO_LIBRARY = 3 };

// The event of Librarian::update; it carries nothing.
struct LibrarianEvent {};

class LibrarianListener : public _jyx_telva_object::DefaultObject {
  public:
    ~LibrarianListener() override;
    virtual void fire(const LibrarianEvent& event) = 0;
};

class Librarian : public _jyx_telva_object::DefaultModel<LibrarianListener>,
                  public _jyx_telva_v2::Interfaces {
  public:
    typedef _jyx_telva_utl::StringHashMap<String> PathMap;

    // The identifier of a Librarian as a document's model.
    static _jyx_telva_object::InterfaceID ID;

    // The two builtin libraries only; `document` (null allowed) held weakly.
    explicit Librarian(_jyx_telva_document::Document* document);
    ~Librarian() override;

    // ---- Queries ------------------------------------------------------------

    // Builtin, then standard, then normal names, each in list order; false
    // as soon as the collector refuses one.
    bool collectLibraryNames(_jyx_telva_utl::Collector<String>& collector) const;
    TclObject getBuiltinLibrariesNames() const;
    TclObject getRegularLibrariesNames() const;
    TclObject getLibrariesNames() const;
    // Library lists with formal paths, in list order.
    TclObject getStandardLibrariesKeyedList() const;
    TclObject getNormalLibrariesKeyedList() const;
    // Every library (builtin, standard, normal) with its actual path.
    TclObject getAllLibrariesActualKeyedList() const;

    bool isLibraryBuiltin(const String& name) const;
    bool isLibraryStandard(const String& name) const;
    bool isLibraryNormal(const String& name) const;
    bool libraryExists(const String& name) const;
    // Builtin tested first, then standard, then normal; NO_LIBRARY else.
    LibraryKind getLibraryKind(const String& name) const;
    // From the builtin, else the standard, else the normal map; "" when no
    // library has the name.
    String getLibraryFormalPath(const String& name) const;
    // The actual path of a formal path (see the top); null for null.
    static String convertFormalToActual(const String& formal);

    // ---- Updates --------------------------------------------------------------

    // Rebuild the standard (normal) libraries from the document's list
    // model: empty or builtin names are skipped, and so are a name already
    // taken in the walk and, for the standard ones, a normal library's
    // name. A name taken as normal that was standard rebuilds the standard
    // libraries after. Nothing is written, nobody is told.
    void updateStandardLibraries();
    void updateNormalLibraries();
    // Drops the root of the library manager registered on the document
    // (its listeners are not told), rebuilds both lists and tells the
    // listeners.
    void update();
    // Takes the libraries the model builder reports (name and actual path
    // pairs) as the normal libraries, keeping the known formal paths; writes
    // them to LibrariesMap when anything changed, and nothing otherwise.
    void updateLibrariesMap(const TclObject& libraries);
    // Appends the pairs whose name is not known yet as normal libraries
    // (formal path: the known one for the actual path, else the actual
    // path) and commits when it added one.
    void addUnresolvedLibraries(const TclObject& libraries);
    // Writes getNormalLibrariesKeyedList to LibrariesMap.
    void commit() const;
    // Writes `libraries` to LibrariesMap; the Librarian's own lists change
    // only at the next updateNormalLibraries.
    void setNormalLibrariesMap(const TclObject& libraries) const;
    // Records `formal` under its actual path in `map` (rules at the top).
    static void updateActualToFormalMap(const String& formal, PathMap& map);

    // The actual-to-formal maps (diagnostics and tests).
    const PathMap& getStandardActualToFormalMap() const { return standardActualToFormalMap; }
    const PathMap& getNormalActualToFormalMap() const { return normalActualToFormalMap; }

    // Asserts the invariants of the top (debug builds).
    void checkInvariants() const;

  private:
    // The value of the document's list model `id`; empty without one.
    TclObject readList(const _jyx_telva_object::InterfaceID& id) const;
    // Writes `value` to the document's list model `id`, when there is one.
    void writeList(const _jyx_telva_object::InterfaceID& id, const TclObject& value) const;
    static TclObject keyedList(const std::vector<String>& names, const PathMap& map);

    PathMap builtinLibrariesMap;
    std::vector<String> builtinLibrariesNames;
    PathMap standardLibrariesMap;
    std::vector<String> standardLibrariesNames;
    PathMap standardActualToFormalMap;
    PathMap normalLibrariesMap;
    std::vector<String> normalLibrariesNames;
    PathMap normalActualToFormalMap;
    _jyx_telva_object::WeakObjRef<_jyx_telva_document::Document> document;
};

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_LIBRARIAN_H
