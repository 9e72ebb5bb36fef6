# Package v2:ui:design:browser: the view of a design browser, the tree
# document that shows the elaborated design of a simulation
# (src/ui/design/DesignBrowser.h).
#
# ::v2::ui::design::browser DOCUMENT
#     Makes the view of the browser's tree document DOCUMENT (an
#     identifier), as the program asks through ::UI::create_view. The view
#     goes at the path in the document's "WidgetName" when that is not
#     empty (the caller packs it), else into a toplevel of its own
#     (.designBrowser<DOCUMENT>, titled by the document's "Title", the view
#     packed filling it). Answers the view's path, also written into
#     "WidgetName".
#
# ::v2::ui::design::DesignTreeView PATH -document DOCUMENT
#     The view itself, a tree view of v2:ui:tree:view (its top row drawn)
#     with the columns "Kind", "Type", "File" and "Line" and the rows'
#     "Tooltip" under the pointer; a double-click on a row runs
#     "ShowFileCommand" (a row that shows a file and a line asks the main
#     document to show the file there); its "Show" menu holds the filtering
#     document's design options: one check entry per kind of row ("Ports
#     and exports", "Modules", ...), then one per folder ("Ports and
#     exports folder", ...). Methods `shown`, `rowAt PATH` and
#     `tooltip ENTRY` as the base's.

package require Itk
pelmar_package_require v2:ui:tree:view

namespace eval ::v2::ui::design {
    # The design options of the "Show" menu: variable and label, items
    # first; each item option has its folder option (the name with
    # "Folder" appended).
    variable Options {
        ShowModules               "Modules"
        ShowPortsAndExports       "Ports and exports"
        ShowTLMSockets            "TLM sockets"
        ShowChannels              "Channels"
        ShowProcesses             "Processes"
        ShowEvents                "Events"
        ShowAttributes            "Attributes"
        ShowMbRegisters           "Registers"
        DesignShowGlobalVariables "Global variables"
        DesignShowBaseClasses     "Base classes"
        DesignShowFields          "Fields"
        DesignShowMethods         "Methods"
        DesignShowDerefs          "Dereferenced pointers"
        DesignShowIndexes         "Indexes"
    }
    # The columns after the name: node data key and title.
    variable Columns {Kind Kind Type Type File File Line Line}
}

# Makes the view of the browser DOCUMENT (see the top of the file).
proc ::v2::ui::design::browser {document} {
    return [::v2::ui::tree::browser $document ::v2::ui::design::DesignTreeView \
                .designBrowser$document]
}

::itcl::class ::v2::ui::design::DesignTreeView {
    inherit ::v2::ui::tree::TreeView

    constructor {args} {
        ::v2::ui::tree::TreeView::constructor [dict create kind design \
            columns $::v2::ui::design::Columns options $::v2::ui::design::Options \
            hideroot no width 900 height 560 tooltips 1 showFile 1] {*}$args
    } {}
}
