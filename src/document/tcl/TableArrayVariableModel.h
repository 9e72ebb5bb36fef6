// The variable model of a table shown in a table widget: a Tcl array with
// one element per cell, indexed "<row>,<column>" (createIndex).
//
// To the program the value is a flat list of cell values filled in row by
// row; in the array it keeps, besides the data cells, the title cells that
// the window writes above the data and the element "_widget_" that names the
// table widget. The model places a flat list into cells, grows the widget's
// row count before a whole-table set, keeps the titles and the widget name
// across such a set, and reads the non-empty rows back.
//
// Geometry (fixed at construction; the document builder gives firstRow 0,
// firstColumn 0, titleColumnCount 1, titleRowCount 1):
//
//   data width  = columnCount - firstColumn - titleColumnCount
//   placement   the first value goes to (firstRow, firstColumn); after each
//               value the column goes up by one, and when it reaches the
//               data width the row goes up by one and the column starts
//               again at 0 (not at firstColumn)
//   title cells the titleRowCount rows above firstRow, stepped through the
//               same way from (firstRow - titleRowCount, firstColumn)
//
//   columnCount 3, values {a b c d e}:  0,0=a 0,1=b 1,0=c 1,1=d 2,0=e
//
// A data width of 0 or less wraps after every value (one value per row).
//
// The table widget named by "_widget_" belongs to the script library; the
// model uses four of its subcommands, ignoring their errors (a number that
// cannot be read counts as -1): "activate" (no further words), "cget -rows",
// "configure -rows N" and "getMaxRow" (the row up to which data rows are
// read, exclusive).
//
// The array machinery (the model's copy of the elements, traces, validation,
// change events) is ArrayVariableBasedModel's (tcl/StructuredModels.h).
// Main thread only; the widget calls evaluate Tcl.
#ifndef DOCUMENT_TCL_TABLEARRAYVARIABLEMODEL_H
#define DOCUMENT_TCL_TABLEARRAYVARIABLEMODEL_H

#include "document/tcl/StructuredModels.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {

class TableArrayVariableModel : public ArrayVariableBasedModel {
  public:
    // The element that names the table widget.
    static const char* const widgetElement;  // "_widget_"

    // The array `variableName` with the data cells of `initial` (a flat list
    // of values, null for none), traced.
    TableArrayVariableModel(const String& variableName, const TclObject& initial, int columnCount,
                            int firstRow, int firstColumn, int titleColumnCount, int titleRowCount);
    ~TableArrayVariableModel() override;

    // "<row>,<column>" in decimal, e.g. "2,0" or "-1,3".
    static String createIndex(int row, int column);
    // The flat index/value list that places `values` (see the file comment);
    // null for a null or empty list.
    static TclObject initTableArrayValue(const TclObject& values, int firstRow, int firstColumn,
                                         int columnCount, int titleColumnCount);
    // The same with this model's geometry. `rows`, when given, receives the
    // row reached after the last value, plus one (firstRow + 1 for an empty
    // list; untouched for a null one).
    TclObject buildTableArrayValue(const TclObject& values, int* rows) const;

    // The text of "_widget_" in the model's copy; null when it is not set.
    String getTableWidgetName();
    // The index/value pairs of the title cells whose text is not empty.
    TclObject getTitles();
    // Readies the widget for a set of `rowCount` rows: "activate"; then,
    // unless rowCount is 0, "configure -rows rowCount+1" when the widget's
    // "cget -rows" is not above rowCount. Nothing without a widget name.
    void prepareToSet(int rowCount);
    // prepareToSet(0), then the cell (row, column) set to `value` written as
    // one Tcl list element ("a b" becomes "{a b}"); the base's answer.
    bool set(const char* value, int row, int column);
    // Replaces every data cell by the flat list `values`; the title cells and
    // "_widget_" are kept. False when the base refused a cell.
    bool setValue(const TclObject& values) override;
    using ArrayVariableBasedModel::setValue;
    // The values of the data rows below the widget's "getMaxRow" that have a
    // non-empty cell, row after row (empty cells inside such a row kept); an
    // empty list when there is none; null without a widget name.
    TclObject getData();
    // The cell's text in the model's copy; "" when it is not set.
    String getElement(int row, int column);
    // Writes the title pairs back, in order, then the widget name into
    // "_widget_" (the base's one-element set; every call writes).
    void restoreInternalDataIfNeeded(const TclObject& titles, const String& widgetName);

    int getColumnCount() const { return columnCount; }
    int getDataWidth() const { return columnCount - firstColumn - titleColumnCount; }

  private:
    // Evaluates {widget word...}; null on failure.
    static TclObject evalWidget(const String& widget, const TclObject& words);

    int columnCount;
    int firstRow;
    int firstColumn;
    int titleColumnCount;
    int titleRowCount;
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_TABLEARRAYVARIABLEMODEL_H
