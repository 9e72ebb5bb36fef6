// The handle visitor's fallbacks (afs/HandleVisitor.h).
#include "afs/HandleVisitor.h"

namespace _jyx_telva_v2 {
namespace systemc {

void HandleVisitor::visitHandle(const Handle*) {}

HandleVisitor::~HandleVisitor() {}

}  // namespace systemc
}  // namespace _jyx_telva_v2
