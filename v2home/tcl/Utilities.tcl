# Package Utilities: the installation's general utilities in one package, for
# scripts that need "the utilities" rather than one part of them (the
# registrations of the companions' connection types require it beside
# Net:TcpIp). It loads, and defines nothing else:
#
#   Utilities:String            ::Utilities::splitre
#   Utilities:CallbackListener  callbacks per event source
#   Utilities:Identifier        ::Utilities::createUniqueIdentifier
#   Utilities:Files             ::Utilities::canBeReadable
#   Utilities:Make              the texts of generated make files
#   Utilities:NsTree            ::Utilities::ns_tree, trees kept in namespaces

foreach package {
    Utilities:String Utilities:CallbackListener Utilities:Identifier Utilities:Files
    Utilities:Make Utilities:NsTree
} {
    pelmar_package_require $package
}
unset package
