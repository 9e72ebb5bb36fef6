# Package UI:Images: the images that tree views show for their rows.
#
#   ::UI::getimage NAME ?QUIET?
#       The name of the photo image that shows NAME, drawn on first use and
#       kept: NAME itself when it is an image already (or a line mark, see
#       below); for one of the picture names below the image
#       ::UI::Images::image::NAME; "" for any other name (never an error).
#       QUIET is accepted for callers that only ask whether a name is
#       known; the answer is the same.
#   ::UI::getcombinedimage NAMES
#       The name of one image showing the images NAMES drawn on top of each
#       other in list order (a base picture first, badges after it): the
#       image ::UI::getimage answers for one name (the name as given when
#       it answers ""), a blank 1x1 image for none, and for several a photo
#       image as large as the largest of them, made once per list and kept
#       (later changes of the sources do not reach it). Names are drawn
#       through ::UI::getimage first; names that are no photo image are left
#       out of a combination.
#
# Tk makes a command of every image name. The pictures therefore live in
# ::UI::Images::image under their names: a picture named like a command of
# Tcl or Tk ("file", "event", "unknown") never replaces that command.
#
# The row pictures (16x16, transparent around the figure) of the design
# tree, drawn here pixel by pixel:
#
#   sc_main module hchannel prim_channel channel buffer export unknown class
#                       a framed box with a letter, one colour each
#   in_port out_port inout_port, sc_in_res sc_out_res sc_inout_res,
#   undef_port          an arrow into a bar (in), out of it (out), both
#                       ways (inout); green, orange when resolved, grey
#                       when undefined
#   initiator_socket target_socket
#                       a filled, and a hollow barred, triangle
#   sc_signal sc_sig_res sc_clock
#                       a zigzag (green, orange) and a square wave
#   event               a lightning bolt
#   data_member pointer a small square, a star
#   method virtual_method constructor destructor
#                       a disc with M, V, C or D
#   process[_COLOUR][_RINGring]_KIND
#                       composed: the shape tells the KIND (method a disc,
#                       thread a square, Cthread a diamond), the fill the
#                       COLOUR (none pale blue; green, yellow, grey, red) and
#                       a thick outline the RING (blue, red, yellow; none a
#                       thin dark one); e.g. process_red_yellowring_thread
#
# The row pictures of the project, source-code and library trees:
#
#   file source_file header_file learn_report
#                       a page with a folded corner: blank lines, a blue C,
#                       a purple H, a bar chart
#   documentation_file  a closed blue book
#   model-template      a green page with an M (a model body), with a red
#   model-template-error model-template-modified
#                       badge holding a cross (the unit is in error), and an
#                       amber badge holding a dot (the file is newer than
#                       the model builder's record), bottom right
#   mifc                a box with pins on its two sides and an I (an
#                       interface)
#   virtual_prototype   a chip with pins on all four sides
#   block_diagram       two boxes joined by a wire
#   graphical_symbol    an and-gate with its wires
#   library             books standing on a shelf
#   simulate            a screen showing a square wave
#   project_view        a briefcase
#   folder              a closed yellow folder
#   model               two opposed arrows (a protocol of the model builder)
#   union function_member
#                       a box with a U (beside the class's K), a disc with
#                       an F (beside the methods' discs)
#
# Marks, drawn only in one corner so that they overlay any picture:
#   0breakpoint_small (a red dot) and 0disabled_breakpoint (a red ring),
#   bottom left; 1is_traced (a green tick), top right;
#   1is_transaction_traced (a magenta double bar), bottom right.
#
# The line marks of the analysis windows are made on first use: a name
# "v_<symbol>__<colour>" is a 24x12 image with the side's symbol ("square"
# or "triangle") in that colour (any colour Tk knows) in its left half;
# "vertical_v_<symbol>__<colour>" draws it in the right half, so that the
# marks of both sides combine side by side.

namespace eval ::UI::Images {
    # The text of a list of names -> the photo combining them.
    variable combined
    array set combined {}
    # The blank image, made at its first use.
    variable blank {}
    # Picture name -> the drawing steps of its picture (see the top); each
    # step is a procedure of ::UI::Images::draw and its arguments.
    variable pictures
    # The letters of the boxes, 5x5, one text row per pixel row.
    variable letters
    # The pictures' images (see the top).
    namespace eval image {}
}

# Answers the image combining `names` (see above).
proc ::UI::getcombinedimage {names} {
    variable ::UI::Images::combined
    set images {}
    foreach name $names {
        set image [::UI::getimage $name]
        lappend images [expr {$image eq "" ? $name : $image}]
    }
    if {[llength $names] == 0} {
        return [::UI::Images::blank]
    }
    if {[llength $names] == 1} {
        return [lindex $images 0]
    }
    # (A tree refilled at every view change asks again and again: the
    # lookups ask Tk for one image, never for the list of all images.)
    if {[info exists combined($names)] && ![catch {image type $combined($names)}]} {
        return $combined($names)
    }
    set width 1
    set height 1
    set sources {}
    foreach name $images {
        if {[catch {image type $name} type] || $type ne "photo"} {
            continue
        }
        lappend sources $name
        set width [expr {max($width, [image width $name])}]
        set height [expr {max($height, [image height $name])}]
    }
    set image [image create photo -width $width -height $height]
    foreach name $sources {
        $image copy $name -compositingrule overlay
    }
    set combined($names) $image
    return $image
}

# Answers the blank image, making it first when needed.
proc ::UI::Images::blank {} {
    variable blank
    if {$blank eq "" || [catch {image type $blank}]} {
        set blank [image create photo -width 1 -height 1]
        $blank blank
    }
    return $blank
}

# Makes the line mark NAME (see above) when it is one and does not exist
# yet; other names, and unknown colours, make nothing.
proc ::UI::Images::lineMark {name} {
    if {![catch {image type $name}] ||
            ![regexp {^(vertical_)?v_(square|triangle)__(.+)$} $name -> right symbol colour] ||
            [catch {winfo rgb . $colour}]} {
        return
    }
    set image [image create photo $name -width 24 -height 12]
    set x0 [expr {$right eq "" ? 2 : 14}]
    if {$symbol eq "square"} {
        $image put $colour -to $x0 2 [expr {$x0 + 8}] 10
        return
    }
    # A triangle pointing up: one row wider every second line.
    for {set y 2} {$y < 10} {incr y} {
        set half [expr {($y - 2) / 2}]
        $image put $colour -to [expr {$x0 + 4 - $half}] $y [expr {$x0 + 5 + $half}] [expr {$y + 1}]
    }
    return
}

# Answers the image showing NAME, drawing it first when it is one of our
# pictures (see the top); "" for a name that is neither an image nor ours.
proc ::UI::getimage {name {quiet 1}} {
    if {![catch {image type $name}]} {
        return $name
    }
    ::UI::Images::lineMark $name
    if {![catch {image type $name}]} {
        return $name
    }
    set image ::UI::Images::image::$name
    if {![catch {image type $image}]} {
        return $image
    }
    set steps [::UI::Images::stepsOf $name]
    if {$steps eq ""} {
        return ""
    }
    if {[catch {image create photo $image -width 16 -height 16}]} {
        return ""
    }
    foreach step $steps {
        ::UI::Images::draw::[lindex $step 0] $image {*}[lrange $step 1 end]
    }
    return $image
}

# The drawing steps of the picture NAME, "" when it is none of ours.
proc ::UI::Images::stepsOf {name} {
    variable pictures
    if {[dict exists $pictures $name]} {
        return [dict get $pictures $name]
    }
    if {![regexp {^process(?:_(green|yellow|grey|red))?(?:_(blue|red|yellow)ring)?_(method|thread|Cthread)$} \
            $name -> colour ring kind]} {
        return ""
    }
    set fills {"" #c9d9f2 green #3cb043 yellow #f2d000 grey #9c9c9c red #d93030}
    set rings {"" #303030 blue #1f5fd0 red #b00000 yellow #f0c000}
    set shapes {method disc thread square Cthread diamond}
    return [list [list process [dict get $shapes $kind] [dict get $fills $colour] \
                      [dict get $rings $ring] [expr {$ring eq "" ? 1 : 2}]]]
}

namespace eval ::UI::Images::draw {}

# Paints the pixels {x y x y ...} of IMAGE in COLOUR.
proc ::UI::Images::draw::pixels {image colour points} {
    foreach {x y} $points {
        $image put $colour -to $x $y [expr {$x + 1}] [expr {$y + 1}]
    }
}

# A box over most of the picture: FILL inside, a one-pixel OUTLINE, and
# LETTER (see `letters`) drawn in the OUTLINE colour in its middle.
proc ::UI::Images::draw::box {image fill outline letter} {
    $image put $outline -to 1 2 15 14
    $image put $fill -to 2 3 14 13
    letter $image $outline $letter 6 5
}

# A rectangle from X0 Y0 to X1 Y1 (exclusive): FILL inside a one-pixel
# OUTLINE.
proc ::UI::Images::draw::rectangle {image fill outline x0 y0 x1 y1} {
    $image put $outline -to $x0 $y0 $x1 $y1
    $image put $fill -to [expr {$x0 + 1}] [expr {$y0 + 1}] [expr {$x1 - 1}] [expr {$y1 - 1}]
}

# LETTER in COLOUR with its top left pixel at X Y.
proc ::UI::Images::draw::letter {image colour letter x y} {
    set row 0
    foreach line [dict get $::UI::Images::letters $letter] {
        set column 0
        foreach pixel [split $line ""] {
            if {$pixel eq "x"} {
                pixels $image $colour [list [expr {$x + $column}] [expr {$y + $row}]]
            }
            incr column
        }
        incr row
    }
}

# A horizontal arrow two pixels thick on rows 7 and 8 in COLOUR. HOW: "in"
# points right into a bar at the right edge, "out" points right away from
# a bar at the left edge, "both" has heads at both ends and no bar.
proc ::UI::Images::draw::arrow {image colour how} {
    set bar #404040
    switch -- $how {
        in {
            $image put $bar -to 13 2 15 14
            set from 1
            set to 12
        }
        out {
            $image put $bar -to 1 2 3 14
            set from 4
            set to 15
        }
        default {
            set from 0
            set to 16
        }
    }
    $image put $colour -to $from 7 $to 9
    # The head at the right end: three columns, each wider to the left.
    for {set i 0} {$i < 4} {incr i} {
        $image put $colour -to [expr {$to - 1 - $i}] [expr {7 - $i}] [expr {$to - $i}] [expr {9 + $i}]
    }
    if {$how eq "both"} {
        for {set i 0} {$i < 4} {incr i} {
            $image put $colour -to [expr {$from + $i}] [expr {7 - $i}] [expr {$from + 1 + $i}] [expr {9 + $i}]
        }
    }
}

# A triangle pointing right, FILL inside a one-pixel OUTLINE; a bar at the
# right edge when BARRED.
proc ::UI::Images::draw::triangle {image fill outline barred} {
    for {set x 2} {$x < 13} {incr x} {
        set half [expr {(13 - $x) / 2}]
        set top [expr {8 - $half - 1}]
        set bottom [expr {8 + $half + 1}]
        $image put $outline -to $x $top [expr {$x + 1}] $bottom
        if {$x > 2 && $bottom - $top > 2} {
            $image put $fill -to $x [expr {$top + 1}] [expr {$x + 1}] [expr {$bottom - 1}]
        }
    }
    if {$barred} {
        $image put $outline -to 14 2 16 14
    }
}

# A line two pixels thick in COLOUR through the points {x y x y ...},
# straight from each point to the next.
proc ::UI::Images::draw::line {image colour points} {
    set previous {}
    foreach {x y} $points {
        if {$previous ne ""} {
            lassign $previous x0 y0
            set steps [expr {max(abs($x - $x0), abs($y - $y0), 1)}]
            for {set i 0} {$i <= $steps} {incr i} {
                set px [expr {round($x0 + ($x - $x0) * $i / double($steps))}]
                set py [expr {round($y0 + ($y - $y0) * $i / double($steps))}]
                $image put $colour -to $px $py [expr {min($px + 2, 16)}] [expr {min($py + 2, 16)}]
            }
        }
        set previous [list $x $y]
    }
}

# A lightning bolt in COLOUR: spans {y from to ...} of pixel rows.
proc ::UI::Images::draw::bolt {image colour outline} {
    foreach {y from to} {1 8 12  2 7 11  3 6 10  4 5 9  5 4 8  6 4 12
                         7 8 12  8 7 11  9 6 10  10 5 9  11 5 8  12 4 7  13 4 6  14 3 5} {
        $image put $outline -to [expr {$from - 1}] $y [expr {$to + 1}] [expr {$y + 1}]
        $image put $colour -to $from $y $to [expr {$y + 1}]
    }
}

# The picture of a process (see the top): a SHAPE filled with FILL, whose
# outer WIDTH pixels are drawn in RING.
proc ::UI::Images::draw::process {image shape fill ring width} {
    for {set y 0} {$y < 16} {incr y} {
        for {set x 0} {$x < 16} {incr x} {
            set depth [::UI::Images::depth $shape [expr {$x + 0.5}] [expr {$y + 0.5}]]
            if {$depth <= 0} {
                continue
            }
            pixels $image [expr {$depth <= $width ? $ring : $fill}] [list $x $y]
        }
    }
}

# A dot (FILL "") or a ring (FILL a colour) of radius 3 around X Y in
# COLOUR: the breakpoint marks.
proc ::UI::Images::draw::dot {image colour fill cx cy} {
    for {set y [expr {$cy - 4}]} {$y <= $cy + 4} {incr y} {
        for {set x [expr {$cx - 4}]} {$x <= $cx + 4} {incr x} {
            set d [expr {hypot($x + 0.5 - $cx, $y + 0.5 - $cy)}]
            if {$d <= 3.6 && $x >= 0 && $y >= 0 && $x < 16 && $y < 16} {
                pixels $image [expr {$fill ne "" && $d < 2.1 ? $fill : $colour}] [list $x $y]
            }
        }
    }
}

# A page with its top right corner folded down: FILL inside a one-pixel
# OUTLINE over columns 2 to 12 and rows 1 to 14. The part below the fold
# (rows 6 to 13, columns 3 to 11) is free for a letter or lines.
proc ::UI::Images::draw::page {image fill outline} {
    for {set y 2} {$y < 14} {incr y} {
        set right [expr {$y < 5 ? $y + 7 : 12}]
        $image put $fill -to 3 $y $right [expr {$y + 1}]
    }
    $image put $outline -to 2 1 9 2
    $image put $outline -to 2 1 3 15
    $image put $outline -to 2 14 13 15
    $image put $outline -to 12 5 13 15
    # The fold: the cut corner and the flap's two inner edges.
    pixels $image $outline {9 2 10 3 11 4}
    $image put $outline -to 8 1 9 6
    $image put $outline -to 8 5 13 6
}

# A solid rectangle in COLOUR from X0 Y0 to X1 Y1 (exclusive).
proc ::UI::Images::draw::solid {image colour x0 y0 x1 y1} {
    $image put $colour -to $x0 $y0 $x1 $y1
}

# One-pixel horizontal lines in COLOUR on each of ROWS, from column X0 up
# to X1 (exclusive).
proc ::UI::Images::draw::rows {image colour rows x0 x1} {
    foreach y $rows {
        $image put $colour -to $x0 $y $x1 [expr {$y + 1}]
    }
}

# A line one pixel thick in COLOUR through the points {x y x y ...} (the
# wires of the pictures: each step horizontal or vertical).
proc ::UI::Images::draw::wire {image colour points} {
    set previous {}
    foreach {x y} $points {
        if {$previous ne ""} {
            lassign $previous x0 y0
            $image put $colour -to [expr {min($x0, $x)}] [expr {min($y0, $y)}] \
                [expr {max($x0, $x) + 1}] [expr {max($y0, $y) + 1}]
        }
        set previous [list $x $y]
    }
}

# The pins of a chip in COLOUR: four on each side of the square from
# column and row 3 to 12, three pixels long.
proc ::UI::Images::draw::pins {image colour} {
    foreach at {4 6 9 11} {
        $image put $colour -to 0 $at 3 [expr {$at + 1}]
        $image put $colour -to 13 $at 16 [expr {$at + 1}]
        $image put $colour -to $at 0 [expr {$at + 1}] 3
        $image put $colour -to $at 13 [expr {$at + 1}] 16
    }
}

# A horizontal arrow in COLOUR over rows Y and Y+1, across the picture,
# its head at the right (HEAD "right") or the left end.
proc ::UI::Images::draw::arrowRow {image colour y head} {
    $image put $colour -to 1 $y 15 [expr {$y + 2}]
    for {set i 0} {$i < 4} {incr i} {
        set x [expr {$head eq "right" ? 14 - $i : 1 + $i}]
        $image put $colour -to $x [expr {$y - $i}] [expr {$x + 1}] [expr {$y + 2 + $i}]
    }
}

# The pixels whose centres X Y satisfy the expression TEST (in x and y):
# FILL where all four neighbours satisfy it too, OUTLINE on the edge.
proc ::UI::Images::draw::region {image fill outline test} {
    set inside [list apply [list {x y} "expr {$test}"]]
    for {set y 0} {$y < 16} {incr y} {
        for {set x 0} {$x < 16} {incr x} {
            if {![{*}$inside [expr {$x + 0.5}] [expr {$y + 0.5}]]} {
                continue
            }
            set edge 0
            foreach {dx dy} {-1 0 1 0 0 -1 0 1} {
                if {![{*}$inside [expr {$x + $dx + 0.5}] [expr {$y + $dy + 0.5}]]} {
                    set edge 1
                    break
                }
            }
            pixels $image [expr {$edge ? $outline : $fill}] [list $x $y]
        }
    }
}

# A badge in the bottom right corner (a disc of radius 3.5 around 12 12):
# COLOUR with a white GLYPH, "cross" or "dot", over whatever is below it.
proc ::UI::Images::draw::badge {image colour glyph} {
    region $image $colour #ffffff {hypot($x - 12, $y - 12) <= 3.6}
    region $image $colour $colour {hypot($x - 12, $y - 12) <= 3.1}
    if {$glyph eq "cross"} {
        pixels $image #ffffff {10 10 11 11 12 12 13 13 13 10 12 11 11 12 10 13}
    } else {
        $image put #ffffff -to 11 11 13 13
    }
}

# How deep inside SHAPE (disc, square or diamond, centred in the picture)
# the point X Y lies, in pixels: 0 or less outside, 1 on the outer pixels.
proc ::UI::Images::depth {shape x y} {
    set dx [expr {abs($x - 8)}]
    set dy [expr {abs($y - 8)}]
    switch -- $shape {
        disc {
            return [expr {7 - hypot($dx, $dy)}]
        }
        square {
            # Rounded corners: the corner pixels are left out.
            if {$dx > 5 && $dy > 5} {
                return 0
            }
            return [expr {7 - max($dx, $dy)}]
        }
        default {
            return [expr {(8 - ($dx + $dy)) / 1.5}]
        }
    }
}

set ::UI::Images::letters {
    M {x...x xx.xx x.x.x x...x x...x}
    S {.xxxx x.... .xxx. ....x xxxx.}
    H {x...x x...x xxxxx x...x x...x}
    P {xxxx. x...x xxxx. x.... x....}
    C {.xxxx x.... x.... x.... .xxxx}
    B {xxxx. x...x xxxx. x...x xxxx.}
    E {xxxxx x.... xxxx. x.... xxxxx}
    D {xxxx. x...x x...x x...x xxxx.}
    V {x...x x...x x...x .x.x. ..x..}
    K {x...x x..x. xxx.. x..x. x...x}
    U {x...x x...x x...x x...x .xxx.}
    F {xxxxx x.... xxxx. x.... x....}
    I {xxxxx ..x.. ..x.. ..x.. xxxxx}
    ? {.xxx. x...x ..xx. ..... ..x..}
    * {x.x.x .xxx. xxxxx .xxx. x.x.x}
}

set ::UI::Images::pictures {
    sc_main          {{rectangle #1f3f8f #0a1a40 1 2 15 14} {letter #ffffff S 6 5}}
    module           {{box #d6e4ff #1f4e9a M}}
    hchannel         {{box #d8f3ef #1a7f72 H}}
    prim_channel     {{box #e8f5d0 #4f7f1a P}}
    channel          {{box #efe4ff #6a3fa0 C}}
    buffer           {{box #fff0d0 #a0701a B}}
    export           {{box #ffe0f0 #a01a6a E}}
    unknown          {{box #eeeeee #707070 ?}}
    class            {{box #f5e2cc #7a4a1b K}}
    in_port          {{arrow #2e8b57 in}}
    out_port         {{arrow #2e8b57 out}}
    inout_port       {{arrow #2e8b57 both}}
    sc_in_res        {{arrow #d2691e in}}
    sc_out_res       {{arrow #d2691e out}}
    sc_inout_res     {{arrow #d2691e both}}
    undef_port       {{arrow #8c8c8c both} {letter #404040 ? 6 0}}
    initiator_socket {{triangle #f08c00 #8a4a00 0}}
    target_socket    {{triangle #ffffff #8a4a00 1}}
    sc_signal        {{line #2e8b57 {0 11 3 4 6 11 9 4 12 11 14 5}}}
    sc_sig_res       {{line #d2691e {0 11 3 4 6 11 9 4 12 11 14 5}}}
    sc_clock         {{line #1f3f8f {0 11 3 11 3 4 8 4 8 11 12 11 12 4 14 4}}}
    event            {{bolt #ffc800 #a06000}}
    data_member      {{rectangle #5fa8d3 #1f5f8a 4 4 12 12}}
    pointer          {{letter #303030 * 5 3} {line #303030 {3 12 12 12}}}
    method           {{process disc #f3c6ec #8a1f7a 1} {letter #8a1f7a M 6 6}}
    virtual_method   {{process disc #f3c6ec #8a1f7a 1} {letter #8a1f7a V 6 6}}
    constructor      {{process disc #f3c6ec #8a1f7a 1} {letter #8a1f7a C 6 6}}
    destructor       {{process disc #f3c6ec #8a1f7a 1} {letter #8a1f7a D 6 6}}
    file             {{page #ffffff #606060} {rows #a0a0a0 {7 9 11} 4 11}}
    source_file      {{page #ffffff #3a5a8a} {letter #1f5fd0 C 5 7}}
    header_file      {{page #ffffff #5a3a8a} {letter #7a3fa0 H 5 7}}
    learn_report     {{page #ffffff #606060} {solid #3cb043 4 10 6 13}
                      {solid #f0a000 7 8 9 13} {solid #1f5fd0 10 6 12 13}}
    documentation_file {{rectangle #3f6fc0 #1a3a80 2 1 14 15} {solid #ffffff 12 2 13 14}
                      {solid #1a3a80 3 1 4 15} {rectangle #ffffff #1a3a80 6 4 11 7}}
    model-template   {{page #e2f4e2 #2f6f3f} {letter #2f6f3f M 5 7}}
    model-template-error    {{page #e2f4e2 #2f6f3f} {letter #2f6f3f M 5 7} {badge #d00000 cross}}
    model-template-modified {{page #e2f4e2 #2f6f3f} {letter #2f6f3f M 5 7} {badge #e08a00 dot}}
    mifc             {{rows #303030 {4 8 11} 0 3} {rows #303030 {4 8 11} 13 16}
                      {rectangle #fff4c8 #8a6a00 3 2 13 14} {letter #8a6a00 I 6 5}}
    virtual_prototype {{pins #909090} {rectangle #303848 #101018 3 3 13 13}
                      {solid #8fb8e8 6 6 10 10}}
    block_diagram    {{rectangle #d6e4ff #1f4e9a 0 1 7 7} {rectangle #d6e4ff #1f4e9a 9 9 16 15}
                      {wire #1f4e9a {7 4 12 4 12 9}}}
    graphical_symbol {{solid #303030 0 5 4 6} {solid #303030 0 10 4 11}
                      {solid #303030 12 7 16 9}
                      {region #fff0d0 #303030 {($x >= 4 && $x <= 8 && $y >= 2.5 && $y <= 13.5) ||
                                               hypot($x - 8, $y - 8) <= 5.5}}}
    library          {{rectangle #c03030 #601010 2 3 5 14} {rectangle #3060c0 #102060 5 2 8 14}
                      {rectangle #30a050 #105020 8 4 11 14} {rectangle #d0a020 #604810 11 3 14 14}
                      {solid #404040 1 14 15 15}}
    simulate         {{rectangle #203040 #505050 1 1 15 12} {solid #707070 7 12 9 14}
                      {solid #707070 4 14 12 15}
                      {wire #40e040 {3 9 5 9 5 4 8 4 8 9 11 9 11 4 13 4}}}
    project_view     {{wire #603010 {5 3 5 1 10 1 10 3}} {rectangle #c88a48 #603010 1 3 15 14}
                      {solid #603010 1 7 15 8} {rectangle #f0d080 #603010 7 6 9 10}}
    folder           {{rectangle #f5d76e #9a7a10 1 2 7 5} {rectangle #f5d76e #9a7a10 1 4 15 14}}
    model            {{arrowRow #1a7f72 4 right} {arrowRow #a0501a 10 left}}
    union            {{box #e8f0d8 #5a6a1a U}}
    function_member  {{process disc #d8f0d0 #2f7f2f 1} {letter #2f7f2f F 6 6}}
    0breakpoint_small     {{dot #d00000 {} 4 12}}
    0disabled_breakpoint  {{dot #d00000 #ffffff 4 12}}
    1is_traced            {{line #009000 {9 2 11 4 14 0}}}
    1is_transaction_traced {{pixels #c000c0 {11 10 11 11 11 12 11 13 11 14 12 10 12 11 12 12 12 13 12 14
                                             14 10 14 11 14 12 14 13 14 14 15 10 15 11 15 12 15 13 15 14}}}
}
