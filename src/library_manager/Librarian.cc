// The list of libraries (library_manager/Librarian.h).
#include "library_manager/Librarian.h"

#include <cassert>
#include <cstring>

#include "document/tcl/StructuredModels.h"
#include "library_manager/LibraryManager.h"
#include "utl/Env.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::ListVariableModel;

// Keeps three groups of libraries, each as a vector that fixes the listing order plus a hash map
// from name to formal path; the two must change together. The update methods walk flat name and
// path lists into local copies and assign the members afterwards, while commit sends the normal
// group back to the document. Two further maps lead from actual to formal paths, the normal one
// starting as a copy of the standard one. Order matters between the groups: the standard walk
// skips names held as normal, so it has to run after a change to the normal map that affects it.
_jyx_telva_object::InterfaceID Librarian::ID;

LibrarianListener::~LibrarianListener() {}

namespace {

// The order here is the order in which the builtin names are listed. The walks over library lists
// skip these names, so a list cannot give them a path.
const char* const kBuiltinNames[] = {"protocols", "Generic_Library"};

// The text of element `i` of `list`; "" when absent.
String elementText(const TclObject& list, int i) {
    TclObject element = list.getElement(i);
    return element.isNull() ? String("") : String(element.getString());
}

bool contains(const Librarian::PathMap& map, const String& name) {
    return map.find(name) != map.end();
}

// The value under `key`, or "" when absent.
String lookup(const Librarian::PathMap& map, const String& key) {
    // Uses find because the map is const and a read must not insert a key; an added key would
    // leave the map larger than its vector of names.
    auto found = map.find(key);
    return found == map.end() ? String("") : found->second;
}

}  // namespace

Librarian::Librarian(Document* document) : document(document) {
    for (const char* name : kBuiltinNames) {
        builtinLibrariesMap[String(name)] = String("");
        builtinLibrariesNames.emplace_back(name);
    }
}

Librarian::~Librarian() { document = nullptr; }

// ---- Queries --------------------------------------------------------------------------

bool Librarian::collectLibraryNames(_jyx_telva_utl::Collector<String>& collector) const {
    for (const auto* names :
         {&builtinLibrariesNames, &standardLibrariesNames, &normalLibrariesNames}) {
        for (const String& name : *names) {
            if (!collector.collect(name)) return false;
        }
    }
    return true;
}

namespace {

TclObject listOf(const std::vector<String>& names) {
    TclObject list;
    // A default TclObject is null, so this makes the answer for no names an empty list and not a
    // null object.
    list.makeEmptyList();
    for (const String& name : names) list << name;
    return list;
}

}  // namespace

TclObject Librarian::getBuiltinLibrariesNames() const { return listOf(builtinLibrariesNames); }

TclObject Librarian::getRegularLibrariesNames() const { return listOf(normalLibrariesNames); }

TclObject Librarian::getLibrariesNames() const {
    TclObject list;
    list.makeEmptyList();
    for (const auto* names :
         {&builtinLibrariesNames, &standardLibrariesNames, &normalLibrariesNames})
        for (const String& name : *names) list << name;
    return list;
}

TclObject Librarian::keyedList(const std::vector<String>& names, const PathMap& map) {
    TclObject list;
    list.makeEmptyList();
    // Each name appends exactly two elements. A missing path still takes its place as an empty
    // string, so names stay at even indexes and paths at odd ones.
    for (const String& name : names) list << name << lookup(map, name);
    return list;
}

TclObject Librarian::getStandardLibrariesKeyedList() const {
    return keyedList(standardLibrariesNames, standardLibrariesMap);
}

TclObject Librarian::getNormalLibrariesKeyedList() const {
    return keyedList(normalLibrariesNames, normalLibrariesMap);
}

TclObject Librarian::getAllLibrariesActualKeyedList() const {
    TclObject list;
    list.makeEmptyList();
    const std::pair<const std::vector<String>*, const PathMap*> groups[] = {
        {&builtinLibrariesNames, &builtinLibrariesMap},
        {&standardLibrariesNames, &standardLibrariesMap},
        {&normalLibrariesNames, &normalLibrariesMap}};
    for (const auto& group : groups) {
        for (const String& name : *group.first) {
            String actual = convertFormalToActual(lookup(*group.second, name));
            // A null path is listed as an empty string, which keeps the pairs aligned for readers
            // that step by two, such as LibraryLinks::watch.
            list << name << (actual.isNull() ? String("") : actual);
        }
    }
    return list;
}

bool Librarian::isLibraryBuiltin(const String& name) const {
    return contains(builtinLibrariesMap, name);
}

bool Librarian::isLibraryStandard(const String& name) const {
    return contains(standardLibrariesMap, name);
}

bool Librarian::isLibraryNormal(const String& name) const {
    return contains(normalLibrariesMap, name);
}

bool Librarian::libraryExists(const String& name) const {
    return isLibraryBuiltin(name) || isLibraryStandard(name) || isLibraryNormal(name);
}

LibraryKind Librarian::getLibraryKind(const String& name) const {
    if (isLibraryBuiltin(name)) return BUILTIN_LIBRARY;
    if (isLibraryStandard(name)) return STANDARD_LIBRARY;
    if (isLibraryNormal(name)) return NORMAL_LIBRARY;
    return NO_LIBRARY;
}

String Librarian::getLibraryFormalPath(const String& name) const {
    for (const PathMap* map : {&builtinLibrariesMap, &standardLibrariesMap, &normalLibrariesMap}) {
        auto found = map->find(name);
        if (found != map->end()) return found->second;
    }
    return String("");
}

String Librarian::convertFormalToActual(const String& formal) {
    if (formal.isNull()) return String();
    // The false argument reads the existing snapshot, so a variable changed in the process shows
    // up here only after a call with true, as ensureTelvaRoot makes.
    return _jyx_telva_utl::Environ::updateProcessEnviron(false)->substituteEnvVariables(formal);
}

// ---- Document models ------------------------------------------------------------------

TclObject Librarian::readList(const _jyx_telva_object::InterfaceID& id) const {
    Document* owner = document;
    // A document that is gone, an unknown id and a model of another type all end as a null
    // pointer, and so as an empty list for the caller.
    auto* model =
        owner == nullptr ? nullptr : dynamic_cast<ListVariableModel*>(owner->getModel(id));
    TclObject value = model == nullptr ? TclObject() : model->getValue();
    if (value.isNull()) value.makeEmptyList();
    return value;
}

void Librarian::writeList(const _jyx_telva_object::InterfaceID& id, const TclObject& value) const {
    Document* owner = document;
    auto* model =
        owner == nullptr ? nullptr : dynamic_cast<ListVariableModel*>(owner->getModel(id));
    if (model != nullptr) model->setValue(value);
}

// Only the normal group is ever written back; StandardLibrariesMap is just read here. The write
// replaces the whole list, so the normal vector and map must be complete before the call.
void Librarian::commit() const { writeList(LibrariesMap, getNormalLibrariesKeyedList()); }

void Librarian::setNormalLibrariesMap(const TclObject& libraries) const {
    writeList(LibrariesMap, libraries);
}

// ---- Updates --------------------------------------------------------------------------

void Librarian::updateActualToFormalMap(const String& formal, PathMap& map) {
    if (formal.isNull() || std::strchr(formal.c_str(), '$') == nullptr) return;
    String actual = convertFormalToActual(formal);
    if (actual.isEmpty()) return;
    // With the actual path "/opt/libs/cpu" (13 characters), a recorded "$LIBS/cpu" (9) stays,
    // while a recorded "$PROJECT_LIBS/cpu" (17) is replaced by the formal path given now, whatever
    // its length.
    auto found = map.find(actual);
    if (found != map.end() && !found->second.isEmpty() && found->second.length() <= actual.length())
        return;
    map[actual] = formal;
}

void Librarian::updateStandardLibraries() {
    TclObject list = readList(StandardLibrariesMap);
    PathMap map;
    std::vector<String> names;
    PathMap actualToFormal;
    int count = list.getElementCount();
    // Steps over pairs. With three elements the last turn has i = 2 and asks for element 3, which
    // elementText answers with an empty path.
    for (int i = 0; i < count; i += 2) {
        String name = elementText(list, i);
        // The first pair of a repeated name wins: "cpu /a cpu /b" keeps /a. Skipping before
        // push_back is what holds the vector and the map to the same names.
        if (name.isEmpty() || isLibraryBuiltin(name) || isLibraryNormal(name) ||
            contains(map, name))
            continue;
        String formal = elementText(list, i + 1);
        names.push_back(name);
        map[name] = formal;
        updateActualToFormalMap(formal, actualToFormal);
    }
    standardLibrariesMap = map;
    standardLibrariesNames = names;
    standardActualToFormalMap = actualToFormal;
}

void Librarian::updateNormalLibraries() {
    TclObject list = readList(LibrariesMap);
    // Starting from the standard entries lets a path below a standard library's formal path be
    // recognised for normal libraries too. The standard group must therefore be read first, as
    // update does.
    PathMap actualToFormal = standardActualToFormalMap;
    PathMap map;
    std::vector<String> names;
    bool hidesStandard = false;
    int count = list.getElementCount();
    for (int i = 0; i < count; i += 2) {
        String name = elementText(list, i);
        if (name.isEmpty() || isLibraryBuiltin(name) || contains(map, name)) continue;
        if (isLibraryStandard(name)) hidesStandard = true;
        String formal = elementText(list, i + 1);
        names.push_back(name);
        map[name] = formal;
        updateActualToFormalMap(formal, actualToFormal);
    }
    normalLibrariesMap = map;
    normalLibrariesNames = names;
    normalActualToFormalMap = actualToFormal;
    // Waits until normalLibrariesMap holds the new names, because the standard walk leaves out a
    // name by asking isLibraryNormal. Run earlier, it would keep the hidden library and the name
    // would be in both maps.
    if (hidesStandard) updateStandardLibraries();
}

void Librarian::update() {
    Document* owner = document;
    if (owner != nullptr) {
        auto* manager = dynamic_cast<LibraryManager*>(owner->getModel(LibraryManager::ID));
        if (manager != nullptr) manager->dropRootNode();
    }
    updateStandardLibraries();
    updateNormalLibraries();
    // Comes last, so that a listener asking for the lists, as LibraryLinks does for the
    // directories to watch, gets the new ones.
    notifyListeners(LibrarianEvent());
}

// Compares the report with the present state by actual path and builds the new normal group beside
// the old one. Existing members are still needed for the comparison, so none is assigned until the
// walk is over.
void Librarian::updateLibrariesMap(const TclObject& libraries) {
    PathMap newNormal;
    PathMap newActualToFormal = standardActualToFormalMap;
    std::vector<String> added;
    size_t standardSeen = 0;
    bool standardChanged = false;
    bool changed = false;
    int count = libraries.getElementCount();
    for (int i = 0; i < count; i += 2) {
        String name = elementText(libraries, i);
        String path = elementText(libraries, i + 1);
        if (name.isEmpty() || isLibraryBuiltin(name) || contains(newNormal, name)) continue;
        if (isLibraryStandard(name)) {
            ++standardSeen;
            // A standard library reported at its own actual path stays standard and is not copied
            // to the normal group. Reported at another path, it falls through and becomes a normal
            // library that hides the standard one.
            if (convertFormalToActual(lookup(standardLibrariesMap, name)) == path) continue;
            standardChanged = true;
            changed = true;
        }
        String formal;
        auto normal = normalLibrariesMap.find(name);
        if (normal != normalLibrariesMap.end()) {
            if (convertFormalToActual(normal->second) == path)
                formal = normal->second;
            else
                changed = true;
        } else {
            added.push_back(name);
            changed = true;
        }
        // Null means that no formal path was chosen above; a known library whose path is empty
        // keeps it. The search uses the old reverse map, which still holds the formal paths from
        // before this report.
        if (formal.isNull()) {
            auto known = normalActualToFormalMap.find(path);
            formal = known != normalActualToFormalMap.end() ? known->second : path;
        }
        newNormal[name] = formal;
        updateActualToFormalMap(formal, newActualToFormal);
    }
    // A standard library missing from the report makes the standard list be read again. Otherwise
    // the sizes reveal removals: with normal libraries a and b and a report of a alone, changed
    // stays false, but 1 differs from 2 and the update goes on.
    if (standardSeen < standardLibrariesMap.size()) {
        standardChanged = true;
    } else if (!changed && newNormal.size() == normalLibrariesMap.size()) {
        return;
    }
    // Surviving names keep their old order and new ones follow in report order: a, b with a report
    // of b, c, a becomes a, b, c. A report that differs in order alone therefore changes nothing.
    std::vector<String> names;
    for (const String& name : normalLibrariesNames) {
        if (contains(newNormal, name)) names.push_back(name);
    }
    for (const String& name : added) names.push_back(name);
    normalLibrariesMap = newNormal;
    normalActualToFormalMap = newActualToFormal;
    normalLibrariesNames = names;
    // Must follow the assignments above, since the standard walk skips names that are now normal,
    // and precede commit, because a change of the list model can lead back into update through
    // LibraryLinks.
    if (standardChanged) updateStandardLibraries();
    commit();
}

void Librarian::addUnresolvedLibraries(const TclObject& libraries) {
    bool addedOne = false;
    int count = libraries.getElementCount();
    for (int i = 0; i < count; i += 2) {
        String name = elementText(libraries, i);
        // A known name keeps its present path even if the list gives another. Names added in this
        // walk count as known at once, so a repeated name is taken once.
        if (name.isEmpty() || libraryExists(name)) continue;
        String actual = elementText(libraries, i + 1);
        auto known = normalActualToFormalMap.find(actual);
        String formal = known != normalActualToFormalMap.end() ? known->second : actual;
        normalLibrariesNames.push_back(name);
        normalLibrariesMap[name] = formal;
        updateActualToFormalMap(formal, normalActualToFormalMap);
        addedOne = true;
    }
    if (addedOne) commit();
}

void Librarian::checkInvariants() const {
#ifndef NDEBUG
    const std::pair<const std::vector<String>*, const PathMap*> groups[] = {
        {&builtinLibrariesNames, &builtinLibrariesMap},
        {&standardLibrariesNames, &standardLibrariesMap},
        {&normalLibrariesNames, &normalLibrariesMap}};
    for (const auto& group : groups) {
        // Equal sizes, every name being a key and no name occurring twice together prove that the
        // vector and the map hold the same names.
        assert(group.first->size() == group.second->size() && "a list names each key once");
        _jyx_telva_utl::StringHashSet seen;
        for (const String& name : *group.first) {
            assert(!name.isEmpty() && "no library name is empty");
            assert(contains(*group.second, name) && "every listed name is a key");
            assert(seen.insert(name).second && "a list holds a name once");
        }
    }
    // This loop and the next cover all three pairs of groups: standard against builtin, standard
    // against normal, and normal against builtin.
    for (const String& name : standardLibrariesNames) {
        assert(!isLibraryBuiltin(name) && !isLibraryNormal(name) && "a name is in one map");
    }
    for (const String& name : normalLibrariesNames) {
        assert(!isLibraryBuiltin(name) && "a name is in one map");
    }
#endif
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
