# Package v2:types: the filters that choose what enters the source index of
# a types database (the directories and files of the debugged program with
# the types, functions and global variables declared in each).
#
# The program asks one filter per candidate while it builds the index, with
# the candidate's names as plain words, and reads the answer as a boolean:
#
#   ::v2::types::types_filter NAME                    a typedef or tag name
#   ::v2::types::functions_filter DEMANGLED MANGLED   a function (member
#                                                     functions never reach it)
#   ::v2::types::global_variables_filter DEMANGLED FILE   a global variable
#
# The rule: the index shows the program's own declarations and leaves out the
# compiler's and the standard library's.
#   - Names the C and C++ standards reserve for the implementation (beginning
#     with "_") are left out everywhere.
#   - The compiler's static-initialisation functions are left out.
#   - Functions of the std and __gnu_cxx namespaces are left out, by their
#     mangled name (a demangled name may begin with a return type) or, for a
#     name that is not mangled, by their demangled name.
#   - Global variables declared in a file under one of the system include
#     directories (the C library's, the C++ library's and the compiler's own
#     headers) are left out.
#   - A type filter sees only the name, so only the reserved-name rule
#     applies to types.
# An empty name is no declaration of the program and is left out too.

namespace eval ::v2::types {
    # The directories of the system's and the compiler's headers.
    variable systemIncludeDirectories {
        /usr/include
        /usr/local/include
        /usr/lib/gcc
        /usr/lib/gcc-cross
        /usr/lib/clang
        /usr/lib/llvm
    }
}

# Whether `name` is reserved for the implementation: empty, or beginning
# with "_".
proc ::v2::types::isReservedName {name} {
    return [expr {$name eq "" || [string index $name 0] eq "_"}]
}

# Whether a function belongs to the std or __gnu_cxx namespace. A mangled
# name decides by its first component: "St" (std), the standard
# abbreviations "Sa", "Sb", "Ss", "Si", "So" and "Sd" (std::allocator,
# basic_string, string, istream, ostream, iostream) or "9__gnu_cxx", after
# "_Z" or "_ZN" and its qualifiers. A name that is not mangled (a C
# function) decides by its demangled name's prefix.
proc ::v2::types::isStandardLibraryFunction {demangled mangled} {
    if {[string match _Z* $mangled]} {
        return [regexp {^_ZN?[KVrRO]*(?:S[tabsiod]|9__gnu_cxx)} $mangled]
    }
    return [regexp {^(?:std|__gnu_cxx)::} $demangled]
}

# Whether a function is one the compiler made to initialise or destroy
# static objects: "__static_initialization_and_destruction_0",
# "_GLOBAL__sub_I_main.cc", and the older "global constructors keyed to ...".
proc ::v2::types::isStaticInitialisation {demangled} {
    return [expr {[string match __static_initialization_and_destruction_* $demangled]
                  || [string match _GLOBAL__* $demangled]
                  || [string match {global constructors keyed to*} $demangled]
                  || [string match {global destructors keyed to*} $demangled]}]
}

# Whether `file` lies under one of the system include directories.
proc ::v2::types::isSystemHeader {file} {
    variable systemIncludeDirectories
    foreach directory $systemIncludeDirectories {
        if {[string match $directory/* $file]} {
            return 1
        }
    }
    return 0
}

# Answers whether a typedef or tag name enters the source index.
proc ::v2::types::types_filter {name} {
    return [expr {![isReservedName $name]}]
}

# Answers whether a function enters the source index.
proc ::v2::types::functions_filter {demangled mangled} {
    if {[isReservedName $demangled] || [isStaticInitialisation $demangled]} {
        return 0
    }
    return [expr {![isStandardLibraryFunction $demangled $mangled]}]
}

# Answers whether a global variable enters the source index.
proc ::v2::types::global_variables_filter {demangled file} {
    if {[isReservedName $demangled]} {
        return 0
    }
    return [expr {![isSystemHeader $file]}]
}
