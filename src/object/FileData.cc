// Shared file data: the listener interface's out-of-line members.
#include "object/FileData.h"

namespace _jyx_telva_utl {
namespace filedata {

FileDataChangeListener::~FileDataChangeListener() {}

}  // namespace filedata
}  // namespace _jyx_telva_utl
