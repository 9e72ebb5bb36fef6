# Package Utilities:Identifier: names that no other name of the process
# shares.
#
#   ::Utilities::createUniqueIdentifier PREFIX
#       PREFIX followed by a number that this interpreter never gave before
#       (1, 2, ... counted over all prefixes): "v2varobj1", "v2varobj2", ...

namespace eval ::Utilities {
    variable lastIdentifier 0
}

proc ::Utilities::createUniqueIdentifier {prefix} {
    variable lastIdentifier
    return $prefix[incr lastIdentifier]
}
