// Loading design files into design namespaces, shared and reloadable.
//
// The process-wide IntrospectionLoader is the shared-file-data loader of
// object/FileData.h over Introspection: `getDataHolder(path)` returns the one
// holder of a design file (".dgn") while somebody holds it, reading the file
// on the first request; a holder reads the file again when its stamp
// changes and then tells its listeners once. The stamp is the file's
// modification time to the nanosecond together with its size, so a design
// rewritten within the same second (a quick restart) is read again.
//
// A design file that cannot be read (missing, a bad magic word, cut short,
// garbage) gives a holder without namespace; the reason is one line on the
// loader debug channel naming the file, never a message to the user.
//
// IntrospectionHolder (systemc/IntrospectionHolder.h) is the model of a
// document attached to one design file at a time.
//
// TypesDataProxy hands out the types database of a design file's design
// memory through the same holders.
//
// Main thread only; the two singletons are made once under an atomic
// once-word.
#ifndef SYSTEMC_INTROSPECTIONLOADER_H
#define SYSTEMC_INTROSPECTIONLOADER_H

#include "object/FileData.h"
#include "object/FileDataProxy.h"
#include "object/InterfaceID.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionHolder.h"
#include "types/TypesData.h"
#include "utl/Storable.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace filedata {

template <>
struct FileDataConversion<_jyx_telva_v2::types::TypesData, _jyx_telva_v2::systemc::Introspection> {
    // The types data of the namespace's design memory, or null.
    static _jyx_telva_v2::types::TypesData* convert(_jyx_telva_v2::systemc::Introspection* data);
};

}  // namespace filedata
}  // namespace _jyx_telva_utl

namespace _jyx_telva_v2 {
namespace systemc {

class IntrospectionLoader : public _jyx_telva_utl::filedata::FileDataLoader<Introspection> {
  public:
    // The loader of the process, made on first use.
    static IntrospectionLoader* singleton();

    // A new namespace over the design read from `path`, or null when it
    // cannot be read (one debug line).
    Introspection* loadFileData(const String& path) override;
    // The modification time in nanoseconds mixed with the size; 0 when the
    // file cannot be examined, never 0 otherwise.
    int64_t getFileStamp(const String& path) override;

    // The types data of design files, through the loader's holders.
    class TypesDataProxy
        : public _jyx_telva_utl::filedata::FileDataLoaderProxy<types::TypesData, Introspection> {
      public:
        static TypesDataProxy* singleton();

      private:
        TypesDataProxy();
    };

  private:
    IntrospectionLoader() {}
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_INTROSPECTIONLOADER_H
