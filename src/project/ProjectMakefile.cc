// The project make file: Project::createMakefile (see Project.h).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/Document.h"
#include "project/Project.h"
#include "project/ProjectFields.h"
#include "project/Workspace.h"
#include "shell/Shell.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace project {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

typedef _jyx_telva_tcl::utl::TclObject TclObject;

// The separator of a continued list: a blank, a backslash, a line end, a tab.
const char* const kContinue = " \\\n\t";

// The text as one line of the make file: every line end becomes a blank.
std::string oneLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

// ::Utilities::escapeForMake of the text; a text the script library cannot
// escape is an error (an empty text stays empty).
std::string escaped(const char* text) {
    std::string line = oneLine(text);
    if (line.empty()) return line;
    String result = Shell::escapeForMake(line.c_str());
    if (result.isEmpty()) {
        StringBuffer message(200, true);
        message << "Cannot escape \"" << line.c_str() << "\" for the project make file";
        _jyx_telva_utl::Exception::throwException(String(message));
    }
    return oneLine(result);
}

// An expression of the project (MakeBasedObject::expressionText) as make
// text: its variable references expand, nothing else of it.
std::string expression(const char* text) {
    return escaped(MakeBasedObject::expressionText(oneLine(text).c_str()).c_str());
}

// A list element as the rules read it (postMakefile, v2_list_words): the
// text between double quotes, a double quote inside it written
// $(v2_dquote).
std::string quoted(const std::string& text) {
    std::string element = "\"";
    for (char c : text) {
        if (c == '"')
            element += "$(v2_dquote)";
        else
            element += c;
    }
    return element + "\"";
}

// A make variable name: a letter or "_", then letters, digits and "_".
bool isMakeName(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    if (!(std::isalpha(static_cast<unsigned char>(*name)) || *name == '_')) return false;
    for (const char* c = name; *c != '\0'; ++c)
        if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '_')) return false;
    return true;
}

// Names a path variable may not take: make's own variables, those of the
// shell, the dynamic loader, the compiler, pkg-config and perl that make
// something else run, and the names the generated and the installation's
// make files define. (A path variable is a make variable and is exported to
// every program the build starts.) The three predefined path variables
// (TELVA_ROOT, PRJDIR, PRJFILE_BASENAME) may be given values of the
// project's own.
// clang-format off
const char* const kReservedNames[] = {
    "SHELL", "MAKESHELL", "MAKE", "MAKEFLAGS", "MFLAGS", "GNUMAKEFLAGS", "MAKEFILES",
    "MAKEOVERRIDES", "MAKELEVEL", "MAKECMDGOALS", "MAKEFILE_LIST", "MAKE_RESTARTS",
    "MAKE_TERMOUT", "MAKE_TERMERR", "MAKE_HOST", "MAKE_VERSION", "VPATH", "GPATH", "CURDIR",
    "SUFFIXES",
    "PATH", "BASH_ENV", "ENV", "IFS", "CDPATH", "SHELLOPTS", "BASHOPTS", "PS4",
    "GCC_EXEC_PREFIX", "COMPILER_PATH", "GCONV_PATH",
    "PERL5OPT", "PERL5LIB", "PERLLIB", "PERL5DB",
    "PRJFILE", "PRJNAME", "NEED_CHDIR", "TARGET_AFTER_CHDIR", "RUNLINK",
    "TELVA_INVOCATION_DIRECTORY", "TELVA_PLATFORM_PROVIDER", "TELVA_PLATFORM_NAME",
    "TELVA_PLATFORM_VERSION", "TELVA_PROJECT_NAME"};
const char* const kReservedPrefixes[] = {"LD_", "PKG_CONFIG_", "V2_", "v2_"};
// clang-format on

bool isReservedVariableName(const char* name) {
    for (const char* reserved : kReservedNames)
        if (std::strcmp(name, reserved) == 0) return true;
    for (const char* prefix : kReservedPrefixes)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

bool isOneOf(const String& text, std::initializer_list<const char*> choices) {
    if (text.isNull()) return false;
    for (const char* choice : choices)
        if (std::strcmp(text, choice) == 0) return true;
    return false;
}

// The files of the walk, each escaped for make with its extension, asked
// of the script library kEscapeBatch at a time: a project has thousands,
// one evaluation per file would be slow, and one for all would hold all of
// them in Tcl at once.
struct EscapedFile {
    std::string text;       // escaped, through Shell::escapeSpaces
    std::string extension;  // `file extension` of that text
};

const size_t kEscapeBatch = 1024;

std::vector<EscapedFile> escapeFiles(const std::vector<std::string>& files) {
    std::vector<EscapedFile> escapedFiles;
    if (files.empty()) return escapedFiles;
    TclObject list;
    list.makeEmptyList();
    for (const std::string& file : files) list << file.c_str();
    TclObject command;
    command.makeEmptyList();
    command << "::apply"
            << "{files} {lmap file $files {"
               "if {$file eq {}} {list {} {}} else {"
               "set e [::Utilities::escapeForMake $file]; "
               "if {$e eq {}} {error \"cannot escape $file\"}; "
               "list $e [file extension $e]}}}"
            << list;
    TclObject result = command.eval_ex();
    if (result.getElementCount() != int(files.size()))
        _jyx_telva_utl::Exception::throwException(
            String("Cannot escape the project's files for its make file"));
    for (int i = 0; i < result.getElementCount(); ++i) {
        TclObject pair = result.getElement(i);
        escapedFiles.push_back({oneLine(Shell::escapeSpaces(pair.getElement(0).getString())),
                                pair.getElement(1).getString()});
    }
    return escapedFiles;
}

// The seven file lists of the make file, filled in one walk.
struct FileLists {
    std::string sources, models, publicIncludes, schematicsIncludes, includes, linkedBinaries,
        otherBinaries, designs;
    int linkedBinaryCount = 0;

    void add(const String& folder, const EscapedFile& file) {
        const std::string& element = file.text;
        String extension(file.extension.c_str());
        if (isOneOf(folder, {"Linked Binaries"})) {
            linkedBinaries += kContinue + quoted(element);
            ++linkedBinaryCount;
        } else if (isOneOf(folder, {"Other Binaries"})) {
            otherBinaries += kContinue + quoted(element);
        } else if (isOneOf(extension, {".c", ".cpp", ".C", ".cxx", ".cc"})) {
            sources += kContinue + quoted(oneLine(Shell::convertToUnix(element.c_str())));
            // The designs are walked with no folder.
            if (folder.isNull())
                designs += kContinue + quoted(oneLine(Shell::convertToUnix(element.c_str())));
        } else if (isOneOf(extension, {".h", ".hpp", ".H", ".hxx", ".hh"})) {
            if (isOneOf(folder, {"Public Headers"}))
                publicIncludes += kContinue + quoted(element);
            else if (isOneOf(folder, {"Schematics"}))
                schematicsIncludes += kContinue + quoted(element);
            else
                includes += kContinue + quoted(element);
        } else if (isOneOf(extension, {".mb"})) {
            models += kContinue + element;
        }
    }
};

void writeList(OutputStream& out, const char* header, const std::string& elements) {
    out << header << elements.c_str() << "\n\n";
}

// A name of the project, exported to the build's programs, taken literally.
void writeExport(OutputStream& out, const char* name, const String& value) {
    if (!value.isEmpty())
        out << "export " << name << " = "
            << MakeBasedObject::makeLiteral(oneLine(value).c_str()).c_str() << "\n";
}

// The scalar fields whose make lines are `first` to `last`
// (ProjectFields.h), in the order of their lines.
void writeFields(OutputStream& out, _jyx_telva_document::Document* document, int first, int last) {
    for (int line = first; line <= last; ++line) {
        for (size_t i = 0; i < kProjectFieldCount; ++i) {
            const ProjectField& field = kProjectFields[i];
            if (field.makeLine != line || field.id == nullptr) continue;
            const char* variable = field.makeVariable;
            String value = Interfaces::getStringFromModel(document, *field.id);
            switch (field.writer) {
                case MakeWriter::None:
                    break;
                case MakeWriter::Export:
                    writeExport(out, variable, value);
                    break;
                case MakeWriter::Flag:
                    out << variable << " = "
                        << (Interfaces::getBooleanFromModel(document, *field.id) ? "1" : "0")
                        << "\n";
                    break;
                case MakeWriter::Escaped:
                    out << variable << " = " << escaped(value).c_str() << "\n";
                    break;
                case MakeWriter::OneLine:
                    out << variable << " = " << oneLine(value).c_str() << "\n";
                    break;
            }
        }
    }
}

// The include folders and the preprocessor definitions.
void writeCompileLists(OutputStream& out, const TclObject& includePaths,
                       const TclObject& definitions) {
    std::string list;
    for (int i = 0; i < includePaths.getElementCount(); ++i)
        list += kContinue + quoted(oneLine(Shell::escapeSpaces(
                                expression(includePaths.getElement(i).getString()).c_str())));
    writeList(out, "V2_PROJECT_INCLUDE_DIRECTORIES =", list);

    // Each definition one quoted element NAME=VALUE (the bare name for an
    // empty value, or a last name without value), which the rules hand to
    // the compiler as the one word -DNAME=VALUE.
    list.clear();
    for (int i = 0; i < definitions.getElementCount(); i += 2) {
        std::string definition = oneLine(definitions.getElement(i).getString());
        std::string value =
            i + 1 < definitions.getElementCount() ? definitions.getElement(i + 1).getString() : "";
        if (!value.empty()) definition += "=" + value;
        list += kContinue + quoted(expression(definition.c_str()));
    }
    writeList(out, "V2_PROJECT_PREPROCESSOR_DEFINITIONS =", list);
}

// The path variables: each a make variable, exported.
void writePathVariables(OutputStream& out, const TclObject& pathVariables) {
    std::string names;
    for (int i = 0; i + 1 < pathVariables.getElementCount(); i += 2) {
        const char* name = pathVariables.getElement(i).getString();
        if (!isMakeName(name)) {
            _jyx_telva_utl::SystemIO::debug(_jyx_telva_utl::DebugChannels::files)
                << "Project make file: path variable \"" << oneLine(name).c_str()
                << "\" is no make name; left out\n";
            continue;
        }
        if (isReservedVariableName(name))
            _jyx_telva_utl::Exception::throwException(
                String((std::string("The name ") + name +
                        " cannot be used for a path variable: make or a program it starts "
                        "reads it")
                           .c_str()));
        // A relative value is joined behind $PWD, which is taken literally.
        String value(pathVariables.getElement(i + 1).getString());
        std::string text = value.isNull() ? "" : value.c_str();
        String joined = MakeBasedObject::makeRelativePathAbsolute(value);
        std::string full = joined.isNull() ? "" : joined.c_str();
        std::string written = expression(text.c_str());
        if (full != text && full.size() > text.size() &&
            full.compare(full.size() - text.size(), text.size(), text) == 0)
            written =
                MakeBasedObject::makeLiteral(full.substr(0, full.size() - text.size()).c_str()) +
                written;
        out << name << " = " << written.c_str() << "\n";
        out << "export " << name << "\n";
        names += kContinue + std::string(name);
    }
    if (!names.empty()) {
        out << "\n";
        writeList(out, "V2_PROJECT_PATH_VARIABLES =", names);
    }
}

// The file lists, filled into `files` by one walk: every folder's files in
// order, then the designs as a folder of no special kind. The files are
// escaped a batch at a time, so that what the escaping holds in Tcl stays
// small whatever the project's size.
void writeFileLists(OutputStream& out, const TclObject& folders, const TclObject& designs,
                    FileLists& files) {
    std::vector<String> batchFolders;
    std::vector<std::string> batch;
    auto escapeBatch = [&]() {
        std::vector<EscapedFile> escapedFiles = escapeFiles(batch);
        for (size_t i = 0; i < batch.size(); ++i) files.add(batchFolders[i], escapedFiles[i]);
        batch.clear();
        batchFolders.clear();
    };
    auto walk = [&](const String& folder, const char* file) {
        batchFolders.push_back(folder);
        batch.push_back(MakeBasedObject::expressionText(oneLine(file).c_str()));
        if (batch.size() == kEscapeBatch) escapeBatch();
    };
    for (int i = 0; i + 1 < folders.getElementCount(); i += 2) {
        String folder(folders.getElement(i).getString());
        TclObject list = folders.getElement(i + 1);
        for (int j = 0; j < list.getElementCount(); ++j)
            walk(folder, list.getElement(j).getString());
    }
    for (int i = 0; i < designs.getElementCount(); ++i)
        walk(String(), designs.getElement(i).getString());
    escapeBatch();
    writeList(out, "V2_PROJECT_SOURCES =", files.sources);
    writeList(out, "V2_PROJECT_DESIGNS =", files.designs);
    writeList(out, "V2_PROJECT_MODELS =", files.models);
    writeList(out, "V2_PROJECT_PUBLIC_INCLUDES =", files.publicIncludes);
    writeList(out, "V2_PROJECT_SCHEMATICS_INCLUDES =", files.schematicsIncludes);
    writeList(out, "V2_PROJECT_INCLUDES =", files.includes);
    writeList(out, "V2_PROJECT_LINKED_BINARIES =", files.linkedBinaries);
    writeList(out, "V2_PROJECT_OTHER_BINARIES =", files.otherBinaries);
}

// The link lines; `linkedBinaryCount` the files of "Linked Binaries".
void writeLinkLines(OutputStream& out, const TclObject& linkObjects, int linkedBinaryCount,
                    const String& linkOptions, const String& libraryType, const TclObject& packages,
                    const TclObject& dependencies) {
    std::string list;
    int count = linkObjects.getElementCount() + linkedBinaryCount;
    if (count != 0) list += " -Wl,--start-group ";
    for (int i = 0; i < linkObjects.getElementCount(); ++i)
        list += kContinue + oneLine(Shell::convertToUnix(Shell::escapeSpaces(
                                escaped(linkObjects.getElement(i).getString()).c_str())));
    if (linkedBinaryCount > 0) list += std::string(kContinue) + " $(V2_PROJECT_LINKED_BINARIES) ";
    if (count != 0) list += " -Wl,--end-group ";
    if (!linkOptions.isEmpty()) list += kContinue + escaped(linkOptions);
    writeList(out, "V2_PROJECT_LINK_OPTIONS =", list);

    if (!libraryType.isNull() && std::strcmp(libraryType, "shared") == 0)
        out << "V2_PROJECT_LINK_TYPE = dynamic\nV2_PROJECT_LINK_OPTIONS += -sc-dynamic\n";
    else
        out << "V2_PROJECT_LINK_TYPE = static\n";

    list.clear();
    for (int i = 0; i < packages.getElementCount(); ++i)
        list += kContinue +
                MakeBasedObject::makeLiteral(oneLine(packages.getElement(i).getString()).c_str());
    writeList(out, "V2_PROJECT_LINKED_PACKAGES =", list);

    list.clear();
    for (int i = 0; i < dependencies.getElementCount(); ++i) {
        Project* other = Project::getProjectByName(String(dependencies.getElement(i).getString()));
        if (other == nullptr) continue;
        list += kContinue + oneLine(other->getProjectNameForMake()) +
                "/LINKTYPE=" + oneLine(other->getLinkDependencyType());
    }
    writeList(out, "V2_PROJECT_LINK_DEPENDENCIES =", list);
}

}  // namespace

void Project::createMakefile(OutputStream& out) const {
    Document* document = getDocument();
    if (document == nullptr || getWorkspace() == nullptr) return;
    std::string home = MakeBasedObject::makeIncludePath(std::getenv("V2_HOME"));
    out << "include " << home.c_str() << "/make/preMakefile\n";
    out << "v2_makefile := " << MakeBasedObject::makeLiteral(getMakefilePath()).c_str() << "\n\n";
    writeFields(out, document, 1, 9);
    out << "v2_project_name = " << oneLine(getProjectNameForMake()).c_str() << "\n";
    // Without a working directory of its own the project builds in $PWD, a
    // path taken literally; one written in the project is an expression.
    std::string buildDirectory = getString(ProjectWorkingDirectory).isEmpty()
                                     ? MakeBasedObject::makeLiteral(getFormalWorkingDirectory())
                                     : expression(getFormalWorkingDirectory());
    out << "V2_PROJECT_BUILD_DIRECTORY = " << buildDirectory.c_str() << "\n";
    out << "V2_PROJECT_BRASKOLT_LIBRARY_PATH = "
        << expression(getComponentsFormalLibraryPath()).c_str() << "\n\n";

    String projectFile = getProjectFilePath();
    // The project's directory is read with backslashes as separators
    // (Shell::normalizePath): a project file whose path holds one would
    // build somewhere else.
    if (!projectFile.isNull() && std::strchr(projectFile, '\\') != nullptr)
        MakeBasedObject::refuseName(projectFile.c_str(), '\\');
    out << "PRJFILE = " << MakeBasedObject::makeLiteral(projectFile).c_str() << "\n";
    out << "PRJDIR = " << MakeBasedObject::makeLiteral(getProjectFileDirectory()).c_str() << "\n";
    String base = projectFile;
    if (!base.isNull()) {
        const char* slash = std::strrchr(base, '/');
        if (slash != nullptr) base = String(slash + 1);
    }
    out << "PRJFILE_BASENAME = " << MakeBasedObject::makeLiteral(Shell::file_rootname(base)).c_str()
        << "\n";
    out << "PRJNAME = "
        << MakeBasedObject::makeLiteral(oneLine(getString(EnvProjectName)).c_str()).c_str()
        << "\n\n";

    writeFields(out, document, 10, 19);

    writeCompileLists(out, getList(IncludePaths), getList(PreProcessorDefinitions));
    writePathVariables(out, getList(PathVariables));
    FileLists files;
    writeFileLists(out, getList(Files), getList(Designs), files);
    writeLinkLines(out, getList(LinkObjects), files.linkedBinaryCount, getString(LinkOptions),
                   getString(ProjectLibraryType), getList(LinkPackages), getList(LinkDependencies));

    out << "TELVA_INVOCATION_DIRECTORY = "
        << quoted(MakeBasedObject::makeLiteral(Shell::pwd())).c_str() << "\n";
    out << "include " << home.c_str() << "/make/postMakefile\n";
}

}  // namespace project
}  // namespace _jyx_telva_v2
