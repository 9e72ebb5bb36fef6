// The mix-in of element handles: the unsigned index of an indexed child
// (for a backward element, its distance from the end). No virtual
// operations; code that holds a handle finds it with a cross cast.
#ifndef AFS_HANDLEWITHINDEX_H
#define AFS_HANDLEWITHINDEX_H

#include <cstdint>

namespace _jyx_telva_v2 {
namespace systemc {

class HandleWithIndex {
  public:
    explicit HandleWithIndex(unsigned long index) : index(uint32_t(index)) {}
    unsigned long getElementIndex() const { return index; }

  private:
    uint32_t index;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_HANDLEWITHINDEX_H
