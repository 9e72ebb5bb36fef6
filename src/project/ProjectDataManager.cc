// The types-data load policy (see ProjectDataManager.h).
#include "project/ProjectDataManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "document/Document.h"
#include "document/ui/ApplicationInterfaces.h"

namespace _jyx_telva_v2 {

// Keeps the keys of loaded types data in one deque, oldest at the front, and picks the key to give
// up when the limit is passed. A new load goes to the back, and an overflow takes the front key
// out before the listeners hear the demand for it. Two of the queries read the same deque from the
// back, while canPreloadTypesData looks in a list of the main document instead.
_jyx_telva_object::ModelID<ProjectDataManager> ProjectDataManager::ID;

ProjectDataManager::ProjectDataManager() : limit(10) { setLoadedTypesDataLimitFromEnvironment(); }

ProjectDataManager::ProjectDataManager(uint32_t limit) : limit(limit) {
    setLoadedTypesDataLimitFromEnvironment();
}

void ProjectDataManager::setLoadedTypesDataLimitFromEnvironment() {
    const char* text = std::getenv("TELVA_LOADED_TYPESDATA_LIMIT");
    unsigned value = 0;
    // Only the leading number has to read: "12abc" gives 12, because the rest of the text is not
    // checked.
    if (text != nullptr && text[0] != '\0' && std::sscanf(text, "%u", &value) == 1) limit = value;
}

void ProjectDataManager::registerTypesDataLoad(const String& key) {
    std::string text = key.isNull() ? "" : key.c_str();
    if (std::find(loaded.begin(), loaded.end(), text) != loaded.end()) return;
    loaded.push_back(text);
    if (loaded.size() > limit) {
        String oldest(loaded.front().c_str());
        // Erased before the demand goes out, so a listener that reports the unload back finds
        // nothing left to erase.
        registerTypesDataUnload(oldest);
        demandTypesDataUnload(oldest);
    }
}

void ProjectDataManager::registerTypesDataUnload(const String& key) {
    // A null key and "" are the same entry, as in registerTypesDataLoad.
    auto found = std::find(loaded.begin(), loaded.end(), key.isNull() ? "" : key.c_str());
    if (found != loaded.end()) loaded.erase(found);
}

void ProjectDataManager::demandTypesDataUnload(const String& key) {
    ProjectDataManagerEvent event{String("unload_typesdata"), key};
    notifyListeners(event);
}

ProjectDataManager::TclObject ProjectDataManager::getLastLoadedTypesDataList(int count) const {
    TclObject keys;
    keys.makeEmptyList();
    // With A, B, C loaded in that order, a count of 2 gives C, B.
    for (auto key = loaded.rbegin(); key != loaded.rend() && count > 0; ++key, --count)
        keys << key->c_str();
    return keys;
}

ProjectDataManager::TclObject ProjectDataManager::getTypesDataListForFuturePreload() const {
    return getLastLoadedTypesDataList(3);
}

bool ProjectDataManager::canPreloadTypesData(const String& key) const {
    Interfaces::ListVariableModel* last = Interfaces::findModel<Interfaces::ListVariableModel>(
        _jyx_telva_document::Document::getMainDocument(), Interfaces::LastLoadedData);
    if (last == nullptr) return false;
    TclObject keys = last->getValue();
    for (int i = 0; i < keys.getElementCount(); ++i)
        if (key == keys.getElement(i).getString()) return true;
    return false;
}

}  // namespace _jyx_telva_v2
