# Package Utilities:Files: questions about files.
#
#   ::Utilities::canBeReadable FILE
#       1 when FILE is a regular file (or a link to one) that this process
#       may read, 0 otherwise.

namespace eval ::Utilities {}

proc ::Utilities::canBeReadable {file} {
    return [expr {$file ne "" && [file isfile $file] && [file readable $file]}]
}
