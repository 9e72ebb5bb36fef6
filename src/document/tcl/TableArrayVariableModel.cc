// The table array variable model (see TableArrayVariableModel.h).
#include "document/tcl/TableArrayVariableModel.h"

#include "document/tcl/Variables.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// Steps through cells in the placement order of the file comment.
struct CellWalk {
    // The start position is taken as given: a column already past the width is still used for the
    // first value, and the wrap comes with the next advance.
    CellWalk(int row, int column, int width) : row(row), column(column), width(width) {}
    void advance() {
        if (++column >= width) {
            ++row;
            column = 0;
        }
    }
    int row;
    int column;
    int width;
};

// The flat index/value list of `values` placed from (row, column); `rows`
// receives the row reached after the last value, plus one.
TclObject placeValues(const TclObject& values, int row, int column, int width, int* rows) {
    if (values.isNull()) return TclObject();
    CellWalk cell(row, column, width);
    int count = values.getElementCount();
    TclObject pairs;
    for (int i = 0; i < count; ++i) {
        pairs << TableArrayVariableModel::createIndex(cell.row, cell.column)
              << values.getElement(i);
        cell.advance();
    }
    // The walk has already stepped past the last value, so a list that exactly fills its last row
    // counts one row more. With width 2 from 0,0, four values end at cell 2,0 and five at 2,1;
    // both give 3.
    if (rows != nullptr) *rows = cell.row + 1;
    return pairs;
}

bool isEmptyText(const TclObject& value) { return value.isEmpty(); }

}  // namespace

// Shares the array with the cells but cannot collide with one, since createIndex puts a comma in
// every cell name.
const char* const TableArrayVariableModel::widgetElement = "_widget_";

// The base is built before the geometry members, so the placement goes through a static method
// that is handed the constructor's arguments and reads no member.
TableArrayVariableModel::TableArrayVariableModel(const String& variableName,
                                                 const TclObject& initial, int columnCount,
                                                 int firstRow, int firstColumn,
                                                 int titleColumnCount, int titleRowCount)
    : ArrayVariableBasedModel(variableName, initTableArrayValue(initial, firstRow, firstColumn,
                                                                columnCount, titleColumnCount)),
      columnCount(columnCount),
      firstRow(firstRow),
      firstColumn(firstColumn),
      titleColumnCount(titleColumnCount),
      titleRowCount(titleRowCount) {}

TableArrayVariableModel::~TableArrayVariableModel() {}

String TableArrayVariableModel::createIndex(int row, int column) {
    StringBuffer index(80, true);
    index << row << "," << column;
    return String(index.makeString());
}

TclObject TableArrayVariableModel::initTableArrayValue(const TclObject& values, int firstRow,
                                                       int firstColumn, int columnCount,
                                                       int titleColumnCount) {
    if (values.getElementCount() == 0) return TclObject();
    // The width repeats the formula of getDataWidth because no object exists yet; the two must
    // change together, or initial and later values land in different cells.
    return placeValues(values, firstRow, firstColumn, columnCount - firstColumn - titleColumnCount,
                       nullptr);
}

TclObject TableArrayVariableModel::buildTableArrayValue(const TclObject& values, int* rows) const {
    if (values.isNull()) return TclObject();
    if (values.getElementCount() == 0) {
        // An empty list still reserves the first row: with firstRow 0 the answer is 1, and
        // prepareToSet then asks for at least 2 widget rows.
        if (rows != nullptr) *rows = firstRow + 1;
        return TclObject();
    }
    return placeValues(values, firstRow, firstColumn, getDataWidth(), rows);
}

String TableArrayVariableModel::getTableWidgetName() {
    TclObject widget = getValueByIndex(String(widgetElement));
    return widget.isNull() ? String() : String(widget.getString());
}

TclObject TableArrayVariableModel::getTitles() {
    TclObject titles;
    titles.makeEmptyList();
    // With firstRow 0, one title row and a data width of 2 this visits -1,0 and -1,1, then stops
    // on reaching row 0.
    CellWalk cell(firstRow - titleRowCount, firstColumn, getDataWidth());
    while (cell.row < firstRow) {
        String index = createIndex(cell.row, cell.column);
        TclObject text = getValueByIndex(index);
        if (!isEmptyText(text)) titles << index << text;
        cell.advance();
    }
    return titles;
}

TclObject TableArrayVariableModel::evalWidget(const String& widget, const TclObject& words) {
    TclObject command;
    command << widget;
    int count = words.getElementCount();
    // Appended one by one so that each stays a separate word of the command; appending the list
    // itself would pass it as a single argument.
    for (int i = 0; i < count; ++i) command << words.getElement(i);
    return command.eval();
}

void TableArrayVariableModel::prepareToSet(int rowCount) {
    String widget = getTableWidgetName();
    if (widget.c_str() == nullptr || widget.c_str()[0] == '\0') return;
    evalWidget(widget, TclObject("activate"));
    if (rowCount == 0) return;
    int rows = evalWidget(widget, TclObject() << "cget"
                                              << "-rows")
                   .getInteger(-1);
    // The widget only grows here. For rowCount 3, a widget of 3 rows is set to 4 and one of 4 is
    // left alone; an unreadable count is -1, so the configure is still tried.
    if (rowCount < rows) return;
    evalWidget(widget, TclObject() << "configure"
                                   << "-rows" << rowCount + 1);
}

bool TableArrayVariableModel::set(const char* value, int row, int column) {
    // Passing 0 activates without looking at the row count, so writing a cell below the widget's
    // last row does not enlarge it.
    prepareToSet(0);
    return ArrayVariableBasedModel::setValue(createIndex(row, column),
                                             TclObject(Variables::quoteListElement(value)));
}

bool TableArrayVariableModel::setValue(const TclObject& values) {
    // Titles and widget name are read before the array is replaced, because the new content holds
    // data cells only and they could not be recovered afterwards.
    TclObject titles = getTitles();
    String widget = getTableWidgetName();
    // Titles are name/value pairs, hence the half; the 1 stands for "_widget_". Five values and
    // two titles give 5 + 4 / 2 + 1 = 8, and the base is asked to compare only when 8 elements are
    // remembered.
    int expected = values.getElementCount() + titles.getElementCount() / 2 + 1;
    int present = getValues().getElementCount();
    // Stays 0 for a null list, for which prepareToSet then only activates.
    int rows = 0;
    TclObject cells = buildTableArrayValue(values, &rows);
    // No cells is an empty table, not a refused value.
    if (cells.isNull()) cells.makeEmptyList();
    // Must precede the replacement: it finds the widget through the remembered "_widget_" element.
    prepareToSet(rows);
    bool answer = ArrayVariableBasedModel::setValue(cells, expected == present);
    // Runs even when a cell was refused, and its own writes do not affect the answer.
    restoreInternalDataIfNeeded(titles, widget);
    return answer;
}

TclObject TableArrayVariableModel::getData() {
    String widget = getTableWidgetName();
    if (widget.c_str() == nullptr || widget.c_str()[0] == '\0') return TclObject();
    // The row limit comes from the widget, the texts from the remembered values. A failed call
    // gives -1, so with firstRow 0 no row is read.
    int maxRow = evalWidget(widget, TclObject("getMaxRow")).getInteger(-1);
    TclObject data;
    data.makeEmptyList();
    for (int row = firstRow; row < maxRow; ++row) {
        TclObject cells;
        cells.makeEmptyList();
        bool anyText = false;
        for (int column = firstColumn; column < getDataWidth(); ++column) {
            String text = getElement(row, column);
            anyText = anyText || text.c_str()[0] != '\0';
            cells << text;
        }
        // Dropping blank rows closes the gaps: with width 2, rows {a b}, two empty cells and {c d}
        // read back as a b c d, and setting that list again puts c at 1,0.
        if (!anyText) continue;
        int count = cells.getElementCount();
        for (int i = 0; i < count; ++i) data << cells.getElement(i);
    }
    return data;
}

String TableArrayVariableModel::getElement(int row, int column) {
    TclObject value = getValueByIndex(createIndex(row, column));
    // Answers "" and not a null string for an unset cell; getData relies on this when it looks at
    // the first character.
    return String(value.isNull() ? "" : value.getString());
}

void TableArrayVariableModel::restoreInternalDataIfNeeded(const TclObject& titles,
                                                          const String& widgetName) {
    int count = titles.getElementCount();
    for (int i = 0; i + 1 < count; i += 2) {
        // Single-element writes go through the trace, which remembers the values again for later
        // getTitles and getTableWidgetName calls.
        ArrayVariableBasedModel::setValue(String(titles.getElement(i).getString()),
                                          titles.getElement(i + 1));
    }
    ArrayVariableBasedModel::setValue(
        String(widgetElement), widgetName.c_str() != nullptr ? TclObject(widgetName) : TclObject());
}

}  // namespace tcl
}  // namespace _jyx_telva_document
