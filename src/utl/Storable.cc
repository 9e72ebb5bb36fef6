// The storable interfaces.
#include "utl/Storable.h"

namespace _jyx_telva_utl {

Storable::~Storable() {}

}  // namespace _jyx_telva_utl
