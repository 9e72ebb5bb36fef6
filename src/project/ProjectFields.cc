// The fields of a project document (see ProjectFields.h).
#include "project/ProjectFields.h"

#include "project/ProjectInterfaces.h"

namespace _jyx_telva_v2 {
namespace project {

namespace {

// Fills one constant table whose rows each describe a project variable: its name and id, its kind,
// its starting value and where that comes from, whether the project file holds it, and how it goes
// to make. Row order matters, because the saved rows set the order of the project file. The
// entries are positional, so a row has to give its columns in the same sequence as the others. The
// row IsUseDefaultLibraryPath has a null id, so code that walks the table must test that pointer
// before following it. The row count is computed with sizeof and follows added rows.
typedef Interfaces I;
// Text rows, which a saved row enters in ProjectDataList as a bare name. All of them start empty
// or from the builder's input, except ProjectLibraryType, which starts as "archive". The kind
// can't be told from the key: IsUseDefaultLibraryPath reads like a flag but is text here and
// starts as "", so a test for "0" would miss its starting value. The Export, Escaped and OneLine
// writers occur on rows of this kind only.
constexpr FieldKind S = FieldKind::String;
// Flag rows, whose starting value is spelled out as "0" or "1" and is never left empty. Three
// start at "1": AlwaysCompileInCPPMode, IsUsePathVariables and IsLoading. IsSubProject,
// IsCompiling and IsLoading are not saved, so a project file brings no value for them and a new
// document begins with IsLoading at "1" whatever state an earlier one ended in. The two rows with
// the Flag writer, AlwaysCompileInCPPMode and HasTLMSupport, are both of this kind.
constexpr FieldKind B = FieldKind::Boolean;
// Lists of single values, all starting empty and none tied to a make variable in this table. The
// kind also decides the form of the saved entry: Designs is entered in ProjectDataList as its name
// with "list", so changing the kind of a saved row changes how the project file is described as
// well as the variable. VPDesigns and PublicModules are lists too but are not saved, so they have
// no entry there.
constexpr FieldKind L = FieldKind::List;
// Lists of pairs, each of them saved, so Files is entered in ProjectDataList as its name with
// "pairlist". Folders is the one row of this kind that doesn't start empty by its value column: it
// takes its start from DefaultFolders. Like the plain lists, these rows name no make variable, so
// PreProcessorDefinitions and FileCompilationOptions don't go to make through this table's
// columns.
constexpr FieldKind P = FieldKind::PairList;
// Marks the rows whose value column is itself the default, as "archive" is for ProjectLibraryType.
// The other six rows leave that column as "" because their start is worked out per document: the
// builder's name for EnvProjectName, OldEnvProjectName and PlatformName, the file for
// FormalDocumentFile and DocumentFile, and the default folders for Folders. Of those six only
// PlatformName and Folders are saved, so only these two can also get a value from the project
// file.
constexpr FieldDefault Lit = FieldDefault::Literal;

}  // namespace

// clang-format off
const ProjectField kProjectFields[] = {
//   key                             id                                 kind value      from                          saved  make variable
    {"EnvProjectName",               &I::EnvProjectName,                S, "",          FieldDefault::BuilderName,    false, 4,  "TELVA_PROJECT_NAME",               MakeWriter::Export},
    {"OldEnvProjectName",            &I::OldEnvProjectName,             S, "",          FieldDefault::BuilderName,    false, 0,  nullptr,                            MakeWriter::None},
    {"ProjectName",                  &I::ProjectName,                   S, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"ParentProjectName",            &I::ParentProjectName,             S, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"IsSubProject",                 &I::IsSubProject,                  B, "0",         Lit,                          false, 0,  nullptr,                            MakeWriter::None},
    {"FormalDocumentFile",           &I::FormalDocumentFile,            S, "",          FieldDefault::FormalFile,     false, 0,  nullptr,                            MakeWriter::None},
    {"DocumentFile",                 &I::DocumentFile,                  S, "",          FieldDefault::ExpandedFile,   false, 0,  nullptr,                            MakeWriter::None},
    {"Files",                        &I::Files,                         P, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"Designs",                      &I::Designs,                       L, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"VPDesigns",                    &I::VPDesigns,                     L, "",          Lit,                          false, 0,  nullptr,                            MakeWriter::None},
    {"Simulations",                  &I::Simulations,                   L, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"SimulationNamesFiles",         &I::SimulationNamesFiles,          L, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"VirtualPrototypes",            &I::VirtualPrototypes,             L, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"PublicModules",                &I::PublicModules,                 L, "",          Lit,                          false, 0,  nullptr,                            MakeWriter::None},
    {"SubProjects",                  &I::SubProjects,                   P, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"Folders",                      &I::Folders,                       P, "",          FieldDefault::DefaultFolders, true,  0,  nullptr,                            MakeWriter::None},
    {"IncludePaths",                 &I::IncludePaths,                  L, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"PathVariables",                &I::PathVariables,                 P, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"PreProcessorDefinitions",      &I::PreProcessorDefinitions,       P, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"GeneralCompilationOptions",    &I::GeneralCompilationOptions,     S, "",          Lit,                          true,  12, "V2_PROJECT_COMPILATION_OPTIONS",   MakeWriter::Escaped},
    {"MakeOptions",                  &I::MakeOptions,                   S, "",          Lit,                          true,  13, "V2_PROJECT_MAKE_OPTIONS",          MakeWriter::OneLine},
    {"FileCompilationOptions",       &I::FileCompilationOptions,        P, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"AlwaysCompileInCPPMode",       &I::AlwaysCompileInCPPMode,        B, "1",         Lit,                          true,  11, "V2_PROJECT_ALL_FILES_C_PLUS_PLUS", MakeWriter::Flag},
    {"LinkDependencies",             &I::LinkDependencies,              L, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"LinkPackages",                 &I::LinkPackages,                  L, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"LinkObjects",                  &I::LinkObjects,                   L, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"LinkOptions",                  &I::LinkOptions,                   S, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"ProjectLibraryType",           &I::ProjectLibraryType,            S, "archive",   Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"ProjectComponentsLibraryPath", &I::ProjectComponentsLibraryPath,  S, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"IsUseDefaultLibraryPath",      nullptr,                           S, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"ProjectWorkingDirectory",      &I::ProjectWorkingDirectory,       S, "",          Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"HasTLMSupport",                &I::HasTLMSupport,                 B, "0",         Lit,                          true,  10, "V2_PROJECT_SUPPORTS_TSV",          MakeWriter::Flag},
    {"CompiledWithTLMSupport",       &I::CompiledWithTLMSupport,        B, "0",         Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"IsUsePathVariables",           &I::IsUsePathVariables,            B, "1",         Lit,                          true,  0,  nullptr,                            MakeWriter::None},
    {"PlatformProvider",             &I::PlatformProvider,              S, "",          Lit,                          true,  1,  "TELVA_PLATFORM_PROVIDER",          MakeWriter::Export},
    {"PlatformName",                 &I::PlatformName,                  S, "",          FieldDefault::BuilderName,    true,  2,  "TELVA_PLATFORM_NAME",              MakeWriter::Export},
    {"PlatformVersion",              &I::PlatformVersion,               S, "",          Lit,                          true,  3,  "TELVA_PLATFORM_VERSION",           MakeWriter::Export},
    {"LastDirectivesFile",           &I::LastDirectivesFile,            S, "",          Lit,                          false, 0,  nullptr,                            MakeWriter::None},
    {"IsCompiling",                  &I::IsCompiling,                   B, "0",         Lit,                          false, 0,  nullptr,                            MakeWriter::None},
    {"IsLoading",                    &I::IsLoading,                     B, "1",         Lit,                          false, 0,  nullptr,                            MakeWriter::None},
    {"ObjectFileDB",                 &I::ObjectFileDB,                  S, "",          Lit,                          false, 0,  nullptr,                            MakeWriter::None},
    {"ObjectFileForExtraction",      &I::ObjectFileForExtraction,       S, "",          Lit,                          false, 0,  nullptr,                            MakeWriter::None},
    {"DirectoryName",                &I::DirectoryName,                 S, "",          Lit,                          false, 0,  nullptr,                            MakeWriter::None},
};
// clang-format on

const size_t kProjectFieldCount = sizeof(kProjectFields) / sizeof(kProjectFields[0]);

}  // namespace project
}  // namespace _jyx_telva_v2
