# Package v2:ui:analysis:window:Help: the help text of the analysis window,
# what Help > Analysis window shows.
#
#   ::v2::ui::analysis::window::help::show TOP
#       Shows the text in a window of its own over the analysis window TOP
#       (one per analysis window; shown again when it exists). Returns the
#       help window's path.
#
#   ::v2::ui::analysis::window::help::text
#       The text: the window's parts, its mouse, keys and menus.
#
# The text is the one place where the window's controls are written for its
# users; docs/analysis-viewer.md says the same.

namespace eval ::v2::ui::analysis::window::help {
    variable text {The analysis window

Runs
  Run A, Run B        switch a side on or off; its directory is typed in the
                      entry (Return opens it and switches the side on) or
                      chosen with the "..." button or File > Choose run.

View
  Start, End          the view's range; Interval: the time of one point.
                      Type a time with its unit ("2 us", "500 ns") and press
                      Return. The buttons beside them scroll and zoom.

Graphs
  The View menu chooses the graphs; each graph's legend names its lines:
  the object, the run letter and its mark (a square for run A, a triangle
  for run B). Run B's lines are dashed, in a lighter shade of the colour
  of the same object in run A.
  With the pointer over a graph, the legend shows each line's value in the
  segment under the pointer, and the header the time there.
  A throughput line's value at a point is a rate per microsecond over the
  point's interval, except at a point that holds a single transaction: that
  point is valued over the transaction's own duration. 4 bytes every 10 ns
  in transactions of 5 ns read 800 bytes/us at an interval of 10 ns, and
  400 bytes/us at 20 ns and wider (the report tables give 400).

Mouse
  drag over a graph           zoom to the dragged time range
  wheel over a graph          zoom time in (up) and out (down) around the
                              time under the pointer
  Shift + wheel               scroll left and right
  Ctrl + wheel, or the wheel over the value axis
                              zoom that graph's values
  double click on the value axis
                              the graph's automatic value range again
  right button in a table     the row's menu: add to graphs, show lines,
                              remove, detail
  click on a column title     sort by it; a second click reverses the order
  drag a sash                 share the room between the design tree, the
                              graphs and the reports

Keys (also after a click in a table; not while typing in an entry)
  + or =, -                   zoom in, zoom out
  Ctrl+0                      the whole run
  BackSpace                   the previous view
  Left, Right                 scroll by one interval
  Shift+Left, Shift+Right     scroll by a view less one interval
  Home, End                   to the start, to the end of the run
  F5                          Refresh: each run read again, a live run asked
                              to bring its data up to date
  Ctrl+C, Ctrl+V              copy the view's range, paste a copied range
  Ctrl+O, Ctrl+S              open a session, save the session
  Ctrl+W                      close the window
  Ctrl+Q                      quit: close every window and end the viewer

Menus
  File    choose the runs, open, save and duplicate sessions, print the
          report to a file, reports, close, quit
  Edit    copy and paste a view's range
  View    the graphs, the maximum and minimum values, Refresh
  Zoom    zoom, scroll, the interval, this view in every window
  Help    this text, the manual's topics, about
}
}

# Shows the help text in TOP.help over the analysis window TOP, raising it
# when it exists; returns the help window's path.
proc ::v2::ui::analysis::window::help::show {top} {
    variable text
    set help $top.help
    if {[winfo exists $help]} {
        wm deiconify $help
        raise $help
        return $help
    }
    toplevel $help
    wm title $help "Analysis window: help"
    wm transient $help $top
    set body [text $help.text -width 78 -height 32 -wrap word -borderwidth 0 \
                  -padx 10 -pady 8 -yscrollcommand [list $help.scroll set] \
                  -font TkFixedFont]
    ttk::scrollbar $help.scroll -orient vertical -command [list $body yview]
    ttk::button $help.close -text Close -command [list destroy $help]
    $body insert end $text
    $body configure -state disabled
    grid $body -row 0 -column 0 -sticky nsew
    grid $help.scroll -row 0 -column 1 -sticky ns
    grid $help.close -row 1 -column 0 -columnspan 2 -pady 6
    grid rowconfigure $help 0 -weight 1
    grid columnconfigure $help 0 -weight 1
    bind $help <Key-Escape> [list destroy $help]
    return $help
}
