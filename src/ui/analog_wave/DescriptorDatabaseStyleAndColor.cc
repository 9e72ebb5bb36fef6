// Labels, icons and the show-list order (see DescriptorDatabaseStyleAndColor.h).
#include "ui/analog_wave/DescriptorDatabaseStyleAndColor.h"

#include "analog_db/AnalogDatabase.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

String DescriptorDatabaseStyleAndColor::getLabel(bool full) const {
    TclObject descriptor = getDescriptor();
    int count = descriptor.getElementCount();
    if (count == 0) return String("");
    if (!full) return String(descriptor.getElement(count - 1).getString(""));
    StringBuffer label(80, true);
    for (int i = 0; i < count; ++i) {
        if (i > 0) label << ".";
        label << descriptor.getElement(i).getString("");
    }
    return String(label);
}

String DescriptorDatabaseStyleAndColor::getIconNameImpl() const {
    StringBuffer name(40, true);
    name << "v_" << getLineStyle().getString("") << "__" << getColor().getString("");
    return String(name);
}

String DescriptorDatabaseStyleAndColor::getIconName() const {
    String name = getIconNameImpl();
    NodeIcons(name.c_str()).getFullIconList();
    return name;
}

NodeIcons DescriptorDatabaseStyleAndColor::getIcon() const {
    NodeIcons icons(getIconNameImpl().c_str());
    icons.getFullIconList();
    return icons;
}

namespace impl {

namespace {

// The text of a value; null for the null value.
const char* textOf(const TclObject& value) { return value.isNull() ? nullptr : value.getString(); }

}  // namespace

bool ShowListLessFunction::operator()(const TclObject& a, const TclObject& b) const {
    using analog_db::AnalogDatabase;
    bool unusedA = false;
    bool unusedB = false;
    TclObject regularA =
        AnalogDatabase::convertUnusedMonitorToRegularMonitorDescriptor(a.getElement(1), unusedA);
    TclObject regularB =
        AnalogDatabase::convertUnusedMonitorToRegularMonitorDescriptor(b.getElement(1), unusedB);
    int order = _jyx_telva_utl::StringUtilities::safe_strcmp(textOf(regularA), textOf(regularB));
    // The unused form of a monitor comes right before its regular form.
    if (order == 0 && unusedA != unusedB) return unusedA;
    return order < 0;
}

}  // namespace impl

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2
