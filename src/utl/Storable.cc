// The storable interfaces.
#include "utl/Storable.h"

namespace _jyx_telva_utl {

Storable::~Storable() noexcept(false) {}

}  // namespace _jyx_telva_utl
