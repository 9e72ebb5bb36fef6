# Package v2:ui:library:browser: the view of a library browser, the tree
# document that shows the model libraries (src/ui/library/LibraryBrowser.h).
#
# ::v2::ui::library::browser DOCUMENT
#     Makes the view of the browser's tree document DOCUMENT (an
#     identifier), as the program asks through ::UI::create_view. The view
#     goes at the path in the document's "WidgetName" when that is not
#     empty (the caller packs it), else into a toplevel of its own
#     (.libraryBrowser<DOCUMENT>, titled by the document's "Title", the view
#     packed filling it). Answers the view's path, also written into
#     "WidgetName".
#
# ::v2::ui::library::LibraryTreeView PATH -document DOCUMENT
#     The view itself, a tree view of v2:ui:tree:view whose top row (the
#     namespace root) is not drawn: the libraries stand at the top; the
#     columns "Kind", "File" and "Line"; a double-click on a row runs
#     "ShowFileCommand" (a file row asks the main document to show its
#     file); its "Show" menu holds the filtering document's library options
#     ("Header files", "Models", ..., then one per folder). Methods `shown`
#     and `rowAt PATH` as the base's.

package require Itk
pelmar_package_require v2:ui:tree:view

namespace eval ::v2::ui::library {
    # The library options of the "Show" menu: variable and label, items
    # first; each item option has its folder option (the name with
    # "Folder" appended).
    variable Options {
        LibraryViewShowModels              "Models"
        LibraryViewShowModelInterfaces     "Model interfaces"
        LibraryViewShowSchematics          "Schematics"
        LibraryViewShowHeaderFiles         "Header files"
        LibraryViewShowSourceFiles         "Source files"
        LibraryViewShowDocumentationFiles  "Documentation"
        ModelViewShowPorts                 "Ports"
        ModelViewShowSymbols               "Graphical symbols"
        ModelViewShowHeaderFiles           "Model header files"
        ModelViewShowSourceFiles           "Model sources"
        ModelViewShowDocumentationFiles    "Model documentation"
        ModelViewShowLearning              "Learned models"
        ModelViewShowRTLPower              "RTL power"
        ModelViewShowSimulationDirectories "HDL simulations"
    }
    # The columns after the name: node data key and title.
    variable Columns {Kind Kind File File Line Line}
}

# Makes the view of the browser DOCUMENT (see the top of the file).
proc ::v2::ui::library::browser {document} {
    return [::v2::ui::tree::browser $document ::v2::ui::library::LibraryTreeView \
                .libraryBrowser$document]
}

::itcl::class ::v2::ui::library::LibraryTreeView {
    inherit ::v2::ui::tree::TreeView

    constructor {args} {
        ::v2::ui::tree::TreeView::constructor [dict create kind library \
            columns $::v2::ui::library::Columns options $::v2::ui::library::Options \
            hideroot yes width 640 height 420 tooltips 0 showFile 1] {*}$args
    } {}
}
