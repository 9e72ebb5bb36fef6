// The interfaces through which documents save their named models to files
// and restore them.
#ifndef UTL_STORABLE_H
#define UTL_STORABLE_H

namespace _jyx_telva_utl {

// Something that writes itself to a file and reads itself back. The file
// format belongs to the implementation; failures are the implementation's
// to handle (a document ignores them).
class Storable {
  public:
    // Writes the object to the file at `path`.
    virtual void storeData(const char* path) = 0;
    // Reads the object from the file at `path`.
    virtual void loadData(const char* path) = 0;
    // May throw like the destructors of the object model (object/Object.h),
    // with which storable models combine it.
    virtual ~Storable() noexcept(false);
};

// A Storable whose storing can be switched off; a document skips it on
// saving and restoring while storing is disabled.
class DynamicStorable : public Storable {
  public:
    virtual void enableStoring() = 0;
    virtual void disableStoring() = 0;
    virtual bool isStoringEnabled() = 0;
};

// The DynamicStorable with the flag: storing is disabled until enabled.
// Subclasses supply storeData and loadData.
class StorableObject : public DynamicStorable {
  public:
    StorableObject() : storingEnabled(false) {}
    void enableStoring() override { storingEnabled = true; }
    void disableStoring() override { storingEnabled = false; }
    bool isStoringEnabled() override { return storingEnabled; }

  private:
    bool storingEnabled;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_STORABLE_H
