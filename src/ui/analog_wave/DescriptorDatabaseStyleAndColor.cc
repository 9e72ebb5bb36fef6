// Labels, icons and the show-list order (see DescriptorDatabaseStyleAndColor.h).
#include "ui/analog_wave/DescriptorDatabaseStyleAndColor.h"

#include <cstdio>

#include "analog_db/AnalogDatabase.h"
#include "tcl/TclList.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

// Reads the descriptor once and builds both forms from it. The empty case returns first because
// the short form takes the element at count - 1, which would be -1 for an empty list.
String DescriptorDatabaseStyleAndColor::getLabel(bool full) const {
    TclObject descriptor = getDescriptor();
    int count = descriptor.getElementCount();
    if (count == 0) return String("");
    if (!full) return String(descriptor.getElement(count - 1).getString(""));
    StringBuffer label(80, true);
    for (int i = 0; i < count; ++i) {
        // The dot goes before each element but the first, so the label never ends in one; an empty
        // name keeps its dot, as in "a..b".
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
    return NodeIcons(getIconNameImpl().c_str());
}

const char DescriptorDatabaseStyleAndColor::kSecondSideDashes[] = "6 3";

bool DescriptorDatabaseStyleAndColor::isSecondSideStyle(const char* style) {
    return style != nullptr && String(style) == "triangle";
}

String DescriptorDatabaseStyleAndColor::getSideLetter() const {
    // The match is exact. "triangle" must stay the same text as in isSecondSideStyle, or a
    // legend's letter would disagree with the dashes and the lighter colour of its line.
    String style(getLineStyle().getString(""));
    if (style == "square") return String("A");
    if (style == "triangle") return String("B");
    return String("");
}

String DescriptorDatabaseStyleAndColor::getLegendLabel() const {
    String letter = getSideLetter();
    StringBuffer label(80, true);
    label << getLabel(true).c_str();
    if (!letter.isEmpty()) label << " " << letter.c_str();
    return String(label);
}

String DescriptorDatabaseStyleAndColor::colorForStyle(const String& base, const String& style) {
    // Side A and a null colour leave here, before Tcl is evaluated; each later failure also gives
    // back the unmixed base.
    if (base.isNull() || !isSecondSideStyle(style.c_str())) return base;
    _jyx_telva_tcl::utl::TclList query;
    query << "winfo"
          << "rgb"
          << "." << base.c_str();
    TclObject rgb = query.eval();
    if (rgb.isNull() || rgb.getElementCount() != 3) return base;
    // Tk answers 16-bit channels; 40% of the way to white.
    char text[8];
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        int value = rgb.getElement(i).getInteger(-1);
        // A channel that is no number reads as -1 and is refused here, so the mix below stays
        // within 0 to 65535.
        if (value < 0 || value > 65535) return base;
        // Dividing by 257 takes 16 bits to 8, since 65535 = 255 * 257. A channel of 0 becomes
        // 26214 / 257 = 102 and 65535 stays 255, so pure red gives "#ff6666".
        channels[i] = (value + (65535 - value) * 2 / 5) / 257;
    }
    // Seven characters and the closing zero fill the buffer exactly, which holds because no
    // channel exceeds 255.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channels[0], channels[1], channels[2]);
    return String(text);
}

namespace impl {

namespace {

// The text of a value; null for the null value.
const char* textOf(const TclObject& value) { return value.isNull() ? nullptr : value.getString(); }

}  // namespace

// Compares only element 1 of each line descriptor. The conversion strips the suffix and reports
// through its flag whether there was one, so the flag can break a tie between equal names.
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
    // Equal names with equal flags give false in both directions, as a strict order for sorting
    // requires.
    return order < 0;
}

}  // namespace impl

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2
