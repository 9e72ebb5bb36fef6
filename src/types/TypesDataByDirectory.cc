// The source index's directory lookup (see TypesDataByDirectory.h).
#include "types/TypesDataByDirectory.h"

#include "shell/Shell.h"

namespace _jyx_telva_v2 {
namespace types {

const SourceDirectoryTypesData& TypesDataByDirectory::getSourceDirectoryTypesData(
    const String& directory) const {
    auto found = directories.find(_jyx_telva_shell::Shell::normalizePath(directory.c_str()));
    return found == directories.end() ? emptyDirectory : found->second;
}

}  // namespace types
}  // namespace _jyx_telva_v2
