// Shared file data: a database file is loaded at most once per file and the
// loaded data is shared by every part of the program that shows it.
//
// The pieces, for a data type T (itself an object of the model, Object.h):
//
//   FileDataLoader<T>      one per data type, a process-wide singleton made by
//                          the data type's subsystem, which supplies
//                          `loadFileData`. Keeps a registry of the holders it
//                          has made, one per file.
//   FileDataHolder<T>      one per file: owns the data loaded from the file,
//                          reloads it when the file's modification time
//                          changes and then tells its listeners.
//   FileDataModel<T>       what a window, tree or command holds: attached to
//                          one file at a time through `setFilename`, it
//                          forwards the holder's change events to its own
//                          listeners.
//
// A data type plugs in by deriving its loader:
//
//   class TypesDataLoader : public FileDataLoader<TypesData> {
//       TypesData* loadFileData(const String& name) override;  // null on failure
//   };
//
// and its model class from FileDataModel<TypesData> (adding nothing). Data of
// one type carried inside data of another is reached through the proxies of
// FileDataProxy.h.
//
// Ownership: models hold their holder strongly; holders hold their data
// strongly and their loader and listeners weakly; a loader holds its registry
// strongly and the registry holds the holders weakly. So a holder, and with it
// its data, lives exactly as long as some model (or other user) holds it; the
// registry never keeps a file loaded. A holder that has been finalized leaves
// a dead registry entry, dropped by the next lookup or add; a later request
// for the file makes a new holder and reads the file again.
//
// File identity: the registries take two names for the same file when
// ShellUtilities::areFilesSame says so (equal text, equal after substituting
// environment variables, or the same file on disk: symbolic and hard links).
// A model's `setFilename` compares names as plain strings.
//
// Modification times are whole seconds (FileUtilities::getTimestamp) unless
// the loader takes a finer stamp (FileLoader::getFileStamp); with whole
// seconds a file rewritten within the second of its last load is not
// reloaded.
//
// Everything here runs on the main thread; registries and listener lists have
// no lock.
#ifndef OBJECT_FILEDATA_H
#define OBJECT_FILEDATA_H

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "utl/FileUtilities.h"
#include "utl/ShellUtilities.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace filedata {

// The data of the file listened to may have changed and is to be read again.
struct FileDataChangeEvent {};

class FileDataChangeListener : public _jyx_telva_object::DefaultObject {
  public:
    ~FileDataChangeListener() override;
    // Told after the data of the file listened to may have changed. May throw
    // an Exception pointer: the notifier drops it and tells the next listener.
    virtual void fire(const FileDataChangeEvent& event) = 0;
};

// The search receiver for a registry's getElements: keeps the first holder
// whose file name denotes the same file as `filename`. H has
// `String getFilename() const`.
template <class H>
class FindDataHolder {
  public:
    explicit FindDataHolder(const String& filename) : filename(filename), holder(nullptr) {}

    // Records `candidate` when nothing has been found yet and its file is the
    // requested one.
    void push(H* candidate) {
        if (holder == nullptr && ShellUtilities::areFilesSame(filename, candidate->getFilename())) {
            holder = candidate;
        }
    }

    String filename;
    H* holder;
};

// The document-level view of one file's data; see the file comment.
//
// As a model it has its own listeners, told whenever the model is attached to
// a file and whenever its holder reports a change. As a listener it is
// registered on its holder.
template <class T>
class FileDataModel : public _jyx_telva_object::Model<FileDataChangeListener>,
                      public FileDataChangeListener {
  public:
    // The holder interface: one file and the data loaded from it.
    class DataHolder : public _jyx_telva_object::DefaultObject {
      public:
        ~DataHolder() override {}
        // A copy of the file name, as the first requester wrote it.
        virtual String getFilename() const = 0;
        // The loaded data, null when nothing is loaded; no reference is taken
        // for the caller.
        virtual T* getFileData() const = 0;
        // Reloads when the file's modification time changed since the last
        // attempt and then tells the listeners.
        virtual void updateFileData() = 0;
        // Drops the data without telling anybody.
        virtual void unloadFileDataSilently() = 0;
        // Registers `listener` weakly (once; null ignored). Loads nothing and
        // tells nobody.
        virtual void addListener(FileDataChangeListener* listener) = 0;
        // Unregisters `listener`. Loads nothing and tells nobody.
        virtual void removeListener(FileDataChangeListener* listener) = 0;
    };

    // The loader interface: hands out the shared holder of a file.
    class DataLoader : public _jyx_telva_object::DefaultObject {
      public:
        ~DataLoader() override {}
        // The holder of the file `filename`, made (and loaded) when none
        // exists. Not locked for the caller: a new holder is floating and is
        // finalized by the next pass unless the caller holds it.
        virtual DataHolder* getDataHolder(const String& filename) = 0;
    };

    // No listeners, no holder.
    FileDataModel() {}
    // Releases the holder; the model's entry among the holder's listeners
    // dies with the model.
    ~FileDataModel() override {}

    // Tells every listener of the model, in list order; an Exception thrown
    // by pointer from one of them is dropped and the next one is told; other
    // exceptions reach the caller.
    void fire(const FileDataChangeEvent& event) override { this->notifyListeners(event); }

    // Attaches the model to the file `filename` through `loader` (null
    // detaches). The same name as the current holder's (plain string
    // equality) only updates that holder. Otherwise the model leaves its old
    // holder, takes the loader's holder of the file (which may be the old one
    // under another name), updates it, registers on it and tells its own
    // listeners once, even when the file is missing or the loader null.
    void setFilename(DataLoader* loader, const String& filename) {
        DataHolder* current = holder;
        if (current != nullptr) {
            if (current->getFilename() == filename) {
                current->updateFileData();
                return;
            }
            current->removeListener(this);
        }
        DataHolder* next = loader != nullptr ? loader->getDataHolder(filename) : nullptr;
        // Another name of the current file gives the current holder: the
        // model registers on it again.
        if (next != current) holder = next;
        if (next != nullptr) {
            next->updateFileData();
            next->addListener(this);
        }
        fire(FileDataChangeEvent());
    }

    // The current holder, or null.
    DataHolder* getHolder() const { return holder; }
    // The current holder's data; null when there is no holder or no data. No
    // reference is taken for the caller.
    T* getFileData() const {
        DataHolder* h = holder;
        return h != nullptr ? h->getFileData() : nullptr;
    }

  private:
    _jyx_telva_object::ObjRef<DataHolder> holder;
};

// The holder of one file's data, made by a FileDataLoader.
//
// State, with the stamps in whole seconds of modification time (0 for a
// file that cannot be examined):
//   loadStamp    the file's time at the last reload attempt; a reload is
//                attempted only when the time differs from it.
//   silentStamp  the time remembered by a silent unload, until the next
//                reload: a reload at that same time tells nobody.
// Invariant: while silentStamp is not 0, loadStamp is 0 and no data is held
// (an unloaded holder waiting for its first reload).
template <class T>
class FileDataHolder : public FileDataModel<T>::DataHolder,
                       public _jyx_telva_object::Model<FileDataChangeListener> {
    static_assert(std::is_base_of<_jyx_telva_object::Object, T>::value,
                  "file data must be an object of the model: holders hold it strongly");

  public:
    // What a holder needs from the loader that made it.
    class FileLoader : public _jyx_telva_object::DefaultObject {
      public:
        ~FileLoader() override {}
        // Newly loaded data of the file `filename`, or null when the file
        // cannot be read (loaders catch their reading errors). The holder
        // takes the strong reference.
        virtual T* loadFileData(const String& filename) = 0;
        // The stamp of the file `filename` that a reload compares: its
        // modification time in whole seconds here, 0 when the file cannot
        // be examined. A loader may take a finer stamp (never 0 for a file
        // that exists).
        virtual int64_t getFileStamp(const String& filename) {
            return FileUtilities::getTimestamp(filename);
        }
    };

    // Empty (nothing loaded, both stamps 0). `loader` is held weakly and may
    // be null; `filename` is kept as given.
    FileDataHolder(FileLoader* loader, const String& filename)
        : loader(loader), data(nullptr), filename(filename), loadStamp(0), silentStamp(0) {}
    // Releases the data, the loader and the listener entries. The registry
    // entry of the holder dies with it.
    ~FileDataHolder() override {}

    String getFilename() const override { return filename; }
    T* getFileData() const override { return data; }

    // When the file's modification time differs from the last attempt's:
    // remembers it (a failed load is not retried until it changes again),
    // loads the file through the loader (null data once the loader is gone
    // or when loading fails), replaces the held data, and tells every
    // listener in list order, except on the first reload after a silent
    // unload of an unchanged file. An Exception thrown by pointer from a
    // listener is dropped; other exceptions (also from the loader) reach the
    // caller.
    void updateFileData() override {
        FileLoader* l = loader;
        const int64_t stamp =
            l != nullptr ? l->getFileStamp(filename) : FileUtilities::getTimestamp(filename);
        if (stamp == loadStamp) return;
        loadStamp = stamp;
        T* loaded = nullptr;
        if (l != nullptr) loaded = l->loadFileData(filename);
        data = loaded;  // releases the old data, also when loading failed
        // The silent stamp covers only the first reload after the unload; a
        // later return to that time is a change like any other.
        const bool silent = silentStamp != 0 && stamp == silentStamp;
        silentStamp = 0;
        if (silent) return;
        this->notifyListeners(FileDataChangeEvent());
    }

    // Drops the data without telling anybody. The next update reloads the
    // file (unless its time is 0) and tells the listeners only when the
    // file's time differs from the one it had when it was unloaded.
    void unloadFileDataSilently() override {
        silentStamp = loadStamp;
        loadStamp = 0;
        data = nullptr;
    }

    void addListener(FileDataChangeListener* listener) override {
        _jyx_telva_object::Model<FileDataChangeListener>::addListener(listener);
    }
    void removeListener(FileDataChangeListener* listener) override {
        _jyx_telva_object::Model<FileDataChangeListener>::removeListener(listener);
    }

    // The stamps (diagnostics and tests).
    int64_t getLoadStamp() const { return loadStamp; }
    int64_t getSilentStamp() const { return silentStamp; }
    // Debug check of the invariant above; asserts.
    void checkInvariants() const {
        assert((silentStamp == 0 || (loadStamp == 0 && getFileData() == nullptr)) &&
               "a silently unloaded holder holds nothing until its next reload");
    }

  private:
    _jyx_telva_object::WeakObjRef<FileLoader> loader;
    _jyx_telva_object::ObjRef<T> data;
    String filename;
    int64_t loadStamp;
    int64_t silentStamp;
};

// The loader of one data type: a registry of the holders made so far, one
// per file. The data type supplies `loadFileData` in a subclass.
template <class T>
class FileDataLoader : public FileDataModel<T>::DataLoader, public FileDataHolder<T>::FileLoader {
  public:
    typedef FileDataHolder<T> Holder;

    // An empty registry.
    FileDataLoader() : registry(new _jyx_telva_object::WeakObjectList<Holder>) {}
    // Releases the registry; the holders it made stay with their users and
    // load nothing more.
    ~FileDataLoader() override {}

    // The live holder of the same file (file identity, above) if there is
    // one, returned as it is; otherwise a new holder, loaded at once and
    // registered. Dead registry entries are dropped on the way. Not locked
    // for the caller (see DataLoader::getDataHolder).
    typename FileDataModel<T>::DataHolder* getDataHolder(const String& filename) override {
        FindDataHolder<Holder> find(filename);
        registry->getElements(find);
        if (find.holder != nullptr) return find.holder;
        Holder* made = new Holder(this, filename);
        made->updateFileData();
        registry->addElement(made);
        return made;
    }

  private:
    _jyx_telva_object::ObjRef<_jyx_telva_object::WeakObjectList<Holder>> registry;
};

}  // namespace filedata
}  // namespace _jyx_telva_utl

#endif  // OBJECT_FILEDATA_H
