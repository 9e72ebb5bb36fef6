# Package UI:Images: the images that tree views show for their rows.
#
#   ::UI::getcombinedimage NAMES
#       The name of one image showing the images NAMES drawn on top of each
#       other in list order (a base picture first, badges after it): the
#       image itself for one name, a blank 1x1 image for none, and for
#       several a photo image as large as the largest of them, made once per
#       list and kept (later changes of the sources do not reach it). Names
#       that are no photo image are left out of a combination.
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
}

# Answers the image combining `names` (see above).
proc ::UI::getcombinedimage {names} {
    variable ::UI::Images::combined
    foreach name $names {
        ::UI::Images::lineMark $name
    }
    if {[llength $names] == 0} {
        return [::UI::Images::blank]
    }
    if {[llength $names] == 1} {
        return [lindex $names 0]
    }
    # (A tree refilled at every view change asks again and again: the
    # lookups ask Tk for one image, never for the list of all images.)
    if {[info exists combined($names)] && ![catch {image type $combined($names)}]} {
        return $combined($names)
    }
    set width 1
    set height 1
    set sources {}
    foreach name $names {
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
