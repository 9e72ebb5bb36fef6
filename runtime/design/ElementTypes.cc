// The element-type readers: the built-in list, then the program's own.
#include "design/ElementTypes.h"

#include <vector>

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

template <class... T>
std::vector<ElementTypeReader> readersOf() {
    return {{&readFifoSize<T>, &readAttributeValue<T>}...};
}

std::vector<ElementTypeReader>& readers() {
    static std::vector<ElementTypeReader> list =
        readersOf<bool, char, signed char, unsigned char, short, unsigned short, int, unsigned,
                  long, unsigned long, long long, unsigned long long, float, double, long double,
                  sc_dt::sc_logic, sc_dt::sc_bit>();
    return list;
}

}  // namespace

void addElementTypeReader(const ElementTypeReader& reader) { readers().push_back(reader); }

bool fifoSizeOf(const sc_core::sc_object& channel, int& size) {
    for (const ElementTypeReader& reader : readers()) {
        if (reader.fifoSize(channel, size)) return true;
    }
    size = 0;
    return false;
}

bool attributeValueOf(const sc_core::sc_attr_base& attribute, const char*& typeName,
                      const void*& address) {
    for (const ElementTypeReader& reader : readers()) {
        if (reader.attributeValue(attribute, typeName, address)) return true;
    }
    typeName = nullptr;
    address = nullptr;
    return false;
}

}  // namespace runtime
}  // namespace _jyx_telva_v2
