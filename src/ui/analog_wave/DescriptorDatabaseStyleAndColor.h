// How an analysed object is labelled, which icon marks it, and in which
// order a detailed graph lists its lines.
//
// DescriptorDatabaseStyleAndColor is a view on a style-and-colour list, one
// per analysed object and side, as the analysis window keeps them in its
// "DescriptorDatabaseStyleAndColorList":
//
//   element  meaning
//   0        the track descriptor (a list of names from the top down)
//   1        the run's name (database specification)
//   2        the line style: the symbol of the side ("square" for side A,
//            "triangle" for side B)
//   3        the colour
//
// Missing elements read as empty texts. The icon of an object is the Tk
// image named "v_<style>__<colour>"; asking for it has the script library
// (::UI::getcombinedimage) make the image for that name.
//
// The two runs told apart: an object's lines of side B are drawn dashed
// (kSecondSideDashes) in a lighter shade of the colour of its side A lines
// (colorForStyle), so that A and B differ even where a graph shows one
// object, and one object's two lines still read as one family. A graph's
// legend names each line by getLegendLabel: the full label and the side's
// letter ("top.cpu0.load B").
//
// impl::ShowListLessFunction orders the line descriptors of a graph that
// names its source (ui/analog_wave/AnalogWave.h): by the text of the track
// descriptor with any "(unused)" monitor suffix removed
// (AnalogDatabase::convertUnusedMonitorToRegularMonitorDescriptor), byte by
// byte, an unused monitor immediately before the regular monitor of the
// same name. The run and the line kinds play no part: the same track of
// sides A and B compares equal, and a stable sort keeps their order.
//
// Plain values; main thread only (Tcl values).
#ifndef UI_ANALOG_WAVE_DESCRIPTORDATABASESTYLEANDCOLOR_H
#define UI_ANALOG_WAVE_DESCRIPTORDATABASESTYLEANDCOLOR_H

#include "dynamic_tree/NodeIcons.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

class DescriptorDatabaseStyleAndColor {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // A view on `list` (shared, not copied).
    explicit DescriptorDatabaseStyleAndColor(const TclObject& list) : list(list) {}

    // The elements (file comment); an empty value when missing.
    TclObject getDescriptor() const { return list.getElement(0); }
    TclObject getDatabaseSpecification() const { return list.getElement(1); }
    TclObject getLineStyle() const { return list.getElement(2); }
    TclObject getColor() const { return list.getElement(3); }

    // Full: the descriptor's elements joined with "." ("top.cpu0.bus");
    // otherwise its last element ("bus"). An empty descriptor gives the
    // empty text.
    String getLabel(bool full) const;
    // "v_" + style + "__" + colour.
    String getIconNameImpl() const;
    // The same name, after the script library was asked to make its image
    // (the answer is not used).
    String getIconName() const;
    // The icon set of that name (both states); its image is made when the
    // set is applied to a row (Node::setIcons), not here.
    _jyx_telva_tcl::dynamic_tree::NodeIcons getIcon() const;

    // The letter of the side its style marks: "A" for "square", "B" for
    // "triangle"; the empty text for any other style.
    String getSideLetter() const;
    // The full label, a blank and the side letter ("top.cpu0.load B"); the
    // label alone without a letter.
    String getLegendLabel() const;
    // Whether the style is side B's, whose lines are dashed.
    bool isSecondSide() const { return isSecondSideStyle(getLineStyle().getString("")); }

    static bool isSecondSideStyle(const char* style);
    // The colour of the lines of side `style` of an object whose colour is
    // `base`: `base` itself for side A (and any other style); for side B
    // `base` mixed with 40% white, as "#rrggbb". A colour Tk cannot read
    // (or no Tk) stays as it is. Evaluates Tcl (winfo rgb).
    static String colorForStyle(const String& base, const String& style);
    // The dash pattern of side B's lines, as BLT's -dashes reads it.
    static const char kSecondSideDashes[];

    TclObject list;
};

namespace impl {

// The strict order of line descriptors described in the file comment.
class ShowListLessFunction {
  public:
    bool operator()(const _jyx_telva_tcl::utl::TclObject& a,
                    const _jyx_telva_tcl::utl::TclObject& b) const;
};

}  // namespace impl

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALOG_WAVE_DESCRIPTORDATABASESTYLEANDCOLOR_H
