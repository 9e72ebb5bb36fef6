// What a traced object tells about itself when its track is declared: the
// interface the recorders (binary_script/DbOutDatabaseBinaryScript.h) read
// a track's descriptor, names and kinds from.
#ifndef BINARY_SCRIPT_DBTRACKSPECIFICATION_H
#define BINARY_SCRIPT_DBTRACKSPECIFICATION_H

#include <cstdint>

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace wave_db {

// What a traced object tells about itself when its track is declared.
class DbTrackSpecification {
  public:
    virtual _jyx_telva_utl::String getDescriptorString() const = 0;
    virtual _jyx_telva_utl::String getVisibleName() const = 0;
    virtual _jyx_telva_utl::String getSimpleVisibleName() const = 0;
    virtual _jyx_telva_utl::String getTypeVisibleName() const = 0;
    virtual uint32_t getCscValueKind() const = 0;
    virtual uint32_t getTlmKind() const = 0;
    virtual bool mustBeTracedWithParent() const = 0;
    virtual _jyx_telva_utl::String getVisibleNameDescriptorString() const = 0;
    // noexcept(false) like the object model's destructors, so that objects of the
    // model (access/trace/Traceable.h) can be specifications.
    virtual ~DbTrackSpecification() noexcept(false);
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // BINARY_SCRIPT_DBTRACKSPECIFICATION_H
