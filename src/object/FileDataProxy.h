// Proxies that present data of type A carried inside the file data of type B
// (the types database stored inside a design database file): a proxy holder
// of A stands in front of the shared holder of B and derives its A from B's
// data; a proxy loader hands out one proxy holder per file.
//
// A pair (A, B) plugs in by specializing FileDataConversion:
//
//   template <>
//   struct FileDataConversion<TypesData, Introspection> {
//       // The types data of the introspection's design memory, or null.
//       static TypesData* convert(Introspection* introspection);
//   };
//
// and by deriving a loader from FileDataLoaderProxy<TypesData, Introspection>
// over the loader of B.
//
// Ownership: a proxy holder holds its inner holder strongly, so the inner
// file stays loaded while the proxy is held; the proxy loader holds its inner
// loader strongly and its registry of proxy holders, whose entries are weak.
#ifndef OBJECT_FILEDATAPROXY_H
#define OBJECT_FILEDATAPROXY_H

#include "object/FileData.h"

namespace _jyx_telva_utl {
namespace filedata {

// How the A carried by a B is found: `static A* convert(B* data)`, called
// with non-null data, returning null when the B carries no A. No reference
// is taken for the caller. Specialized for each pair used with the proxies.
template <class A, class B>
struct FileDataConversion;

// The holder of A in front of the holder of B.
template <class A, class B>
class FileDataHolderProxy : public FileDataModel<A>::DataHolder {
  public:
    typedef typename FileDataModel<B>::DataHolder InnerHolder;

    // In front of `inner` (held strongly; may be null).
    explicit FileDataHolderProxy(InnerHolder* inner) : inner(inner) {}
    // Releases the inner holder.
    ~FileDataHolderProxy() override {}

    // The inner holder's file name; the null string without one.
    String getFilename() const override {
        InnerHolder* h = inner;
        return h != nullptr ? h->getFilename() : String();
    }
    // The A carried by the inner holder's data; null without an inner
    // holder, without inner data or when the data carries no A.
    A* getFileData() const override {
        InnerHolder* h = inner;
        if (h == nullptr) return nullptr;
        B* data = h->getFileData();
        return data != nullptr ? FileDataConversion<A, B>::convert(data) : nullptr;
    }
    // The remaining operations forward to the inner holder and do nothing
    // without one: a listener registered here is told of the inner file's
    // changes.
    void updateFileData() override {
        if (InnerHolder* h = inner) h->updateFileData();
    }
    void unloadFileDataSilently() override {
        if (InnerHolder* h = inner) h->unloadFileDataSilently();
    }
    void addListener(FileDataChangeListener* listener) override {
        if (InnerHolder* h = inner) h->addListener(listener);
    }
    void removeListener(FileDataChangeListener* listener) override {
        if (InnerHolder* h = inner) h->removeListener(listener);
    }

    // The inner holder, or null.
    InnerHolder* getInner() const { return inner; }

  private:
    _jyx_telva_object::ObjRef<InnerHolder> inner;
};

// The loader of A over the loader of B.
template <class A, class B>
class FileDataLoaderProxy : public FileDataModel<A>::DataLoader {
  public:
    typedef typename FileDataModel<A>::DataHolder Holder;
    typedef typename FileDataModel<B>::DataLoader InnerLoader;

    // Over `inner` (held strongly; may be null), with an empty registry.
    explicit FileDataLoaderProxy(InnerLoader* inner)
        : inner(inner), registry(new _jyx_telva_object::WeakObjectList<Holder>) {}
    // Releases the registry, then the inner loader.
    ~FileDataLoaderProxy() override {}

    // Null without an inner loader. Otherwise the live proxy holder of the
    // same file if there is one; else a new proxy holder over the inner
    // loader's holder of the file (which that loader has loaded), registered.
    // Not locked for the caller.
    Holder* getDataHolder(const String& filename) override {
        InnerLoader* l = inner;
        if (l == nullptr) return nullptr;
        FindDataHolder<Holder> find(filename);
        registry->getElements(find);
        if (find.holder != nullptr) return find.holder;
        Holder* made = new FileDataHolderProxy<A, B>(l->getDataHolder(filename));
        registry->addElement(made);
        return made;
    }

  private:
    _jyx_telva_object::ObjRef<InnerLoader> inner;
    _jyx_telva_object::ObjRef<_jyx_telva_object::WeakObjectList<Holder>> registry;
};

}  // namespace filedata
}  // namespace _jyx_telva_utl

#endif  // OBJECT_FILEDATAPROXY_H
