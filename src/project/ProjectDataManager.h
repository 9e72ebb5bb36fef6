// The types-data load policy: which projects keep their types database
// loaded, oldest first, and at most `limit` of them.
//
// Projects report each load and unload (Project::registerTypesDataLoadOrUnload);
// a load that makes the list longer than the limit removes the oldest key
// and asks the listeners to unload that project's types data with the event
// ("unload_typesdata", key). The order is that of first loads: loading a
// project again does not make it younger. At most one key is evicted per
// load.
//
// Worked examples (TELVA_LOADED_TYPESDATA_LIMIT):
//   unset          limit 10: the eleventh distinct key evicts the first
//   "2"            A, B, C leave B, C and demand A; B again changes nothing
//   "0"            a key registered into an empty list is evicted at once
//   "-1"           "%u" reads 4294967295: nothing is ever evicted
//   "x", ""        ignored: the constructor's limit stays
//
// A listener that died, or that is no ProjectDataManagerListener, is dropped
// from the list; an Exception thrown by one is swallowed and the next is
// called. Main thread only.
#ifndef PROJECT_PROJECTDATAMANAGER_H
#define PROJECT_PROJECTDATAMANAGER_H

#include <cstdint>
#include <deque>
#include <string>

#include "object/InterfaceID.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {

// The event of a demand: the kind (always "unload_typesdata") and the key.
struct ProjectDataManagerEvent {
    _jyx_telva_utl::String kind;
    _jyx_telva_utl::String key;
};

class ProjectDataManagerListener : public _jyx_telva_object::DefaultObject {
  public:
    virtual void onProjectDataManagerEvent(const ProjectDataManagerEvent& event) = 0;
    // The model's notification enters here.
    void fire(const ProjectDataManagerEvent& event) { onProjectDataManagerEvent(event); }
};

class ProjectDataManager : public _jyx_telva_object::Model<ProjectDataManagerListener> {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    static _jyx_telva_object::ModelID<ProjectDataManager> ID;

    // Limit 10 / `limit`, then setLoadedTypesDataLimitFromEnvironment.
    ProjectDataManager();
    explicit ProjectDataManager(uint32_t limit);

    // The limit := TELVA_LOADED_TYPESDATA_LIMIT read with "%u" when it is set,
    // not empty and reads; otherwise unchanged.
    void setLoadedTypesDataLimitFromEnvironment();
    uint32_t getLimit() const { return limit; }

    // Records a load of `key` (see the file comment).
    void registerTypesDataLoad(const String& key);
    // Removes the key; nothing when it is absent.
    void registerTypesDataUnload(const String& key);
    // Notifies every listener with ("unload_typesdata", key).
    void demandTypesDataUnload(const String& key);
    // Up to `count` keys, newest first (none for 0 or less).
    TclObject getLastLoadedTypesDataList(int count) const;
    // getLastLoadedTypesDataList(3).
    TclObject getTypesDataListForFuturePreload() const;
    // Whether the main document's LastLoadedData list holds the key.
    bool canPreloadTypesData(const String& key) const;

  private:
    uint32_t limit;
    std::deque<std::string> loaded;  // oldest first, no duplicates
};

}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTDATAMANAGER_H
