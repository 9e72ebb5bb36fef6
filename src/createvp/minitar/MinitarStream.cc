// The package writer (see MinitarStream.h for the format).
#include "createvp/minitar/MinitarStream.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "storage/zlib/CompressedStream.h"
#include "utl/DigestStream.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_utl {
namespace minitar {

using LocalSymbol = AssemblyOutputStream::LocalSymbol;

const char MinitarStream::kGlobalSymbol[] = "_jyx_telva___MINITAR_DATA__root";

LocalVariable<bool> MinitarStream::throwExceptionOnError(true);

namespace {

// The comment line of the words, empty ones left out.
void comment(AssemblyOutputStream& out, std::initializer_list<const char*> words) {
    StringBuffer text(80, true);
    for (const char* word : words) text.chainSeparatedElement(word, ' ');
    out.generateAssemblyComment(text.makeString());
}

// A null String becomes an empty std::string, since building one from a null pointer is undefined.
std::string str(const String& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

// Closes a FILE read from.
struct ReadFile {
    // Holding the FILE here closes it also when an exception leaves generateRegularFileDataEntry
    // halfway. A null pointer is accepted, because the open may have failed and the caller tests
    // `file` afterwards.
    explicit ReadFile(FILE* file) : file(file) {}
    ~ReadFile() {
        if (file != nullptr) std::fclose(file);
    }
    FILE* file;
};

// The names of a directory in the order the system lists them, without "."
// and ".." (a name that merely begins with ".." is kept) and without the
// names a package leaves out: "CVS", ".cvsignore", backups ending in "~" and
// editor locks beginning with ".#".
std::vector<std::string> listMembers(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        Exception::throwExceptionFormat("Cannot list directory \"%s\": %s", path.c_str(),
                                        std::strerror(errno));
    }
    // readdir answers null both at the end of the directory and on an error; only errno tells them
    // apart, so it must be zero before the loop.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "CVS" || name == ".cvsignore") continue;
        // A directory entry has at least one character, so back() is defined. On a name of one
        // character compare looks at that character alone and finds it different from ".#".
        if (name.back() == '~' || name.compare(0, 2, ".#") == 0) continue;
        names.push_back(name);
    }
    // Saved before closedir, which may set errno itself; the directory is then closed on the error
    // path too.
    int error = errno;
    ::closedir(dir);
    if (error != 0) {
        Exception::throwExceptionFormat("Cannot list directory \"%s\": %s", path.c_str(),
                                        std::strerror(error));
    }
    return names;
}

// The target an assembly stream writes for (its pointer width).
AssemblyOutputStream::AssemblyType typeOf(AssemblyOutputStream& out) {
    // Every stream that is not the x86-64 one counts as 32-bit x86 here. ByteArrayWriter uses the
    // answer only to choose the zero that fills an array without values.
    return dynamic_cast<X86_64GNUAssemblyOutputStream*>(&out) != nullptr
               ? AssemblyOutputStream::X86_64_GNU
               : AssemblyOutputStream::X86_GNU;
}

}  // namespace

// ---------------------------------------------------------------- MinitarStream

MinitarStream::MinitarStream() : target(AssemblyOutputStream::getDefaultAssemblyType()) {}

// Entries hold no reference to the stream that made them, so copying the vectors is enough: the
// copied entries keep their labels, and roots added to the copy do not show up in the original. A
// field added to the class has to be added here as well, or copies would silently lose it.
MinitarStream::MinitarStream(const MinitarStream& other)
    : ShellUtilities(other),
      workingDirectory(other.workingDirectory),
      executable(other.executable),
      commandLine(other.commandLine),
      defaultBehavior(other.defaultBehavior),
      target(other.target),
      roots(other.roots),
      environment(other.environment),
      dependencies(other.dependencies),
      dependencySet(other.dependencySet),
      ignoredDependencies(other.ignoredDependencies) {}

MinitarStream::~MinitarStream() {}

// The entry draws its label numbers from this object while it is built, so the order of the add
// calls decides the labels. Appending may move the vector's elements; references into getRoots()
// do not outlive this call.
void MinitarStream::addRoot(const String& name, const String& path, bool keepLinks) {
    roots.emplace_back(*this, name, path, keepLinks);
}

void MinitarStream::addEnvironment(const String& key, const String& value) {
    environment.emplace_back(*this, key, value);
}

// The set decides whether the path is new, the vector keeps the order for the lister runs. Paths
// are compared as text: "lib/a.so" and "./lib/a.so" are two dependencies, though their libraries
// meet again under one base name in resolveRunnables.
void MinitarStream::addDependencies(const String& path) {
    std::string p = str(path);
    if (dependencySet.insert(p).second) dependencies.push_back(p);
}

// Compared with the whole base name in resolveRunnables, so "libc.so" does not cover "libc.so.6".
// Must be called before the package is generated to have an effect on it; unlike the dependencies,
// these names stay in force afterwards.
void MinitarStream::ignoreDependency(const String& baseName) {
    ignoredDependencies.insert(str(baseName));
}

String MinitarStream::getInternalSymbol(unsigned number) {
    StringBuffer label(16, true);
    label << "s" << number;
    return String(label);
}

// "a.b" becomes "a_2Eb". The underscore is escaped too ("_5F"), which keeps different names
// different: the literal name "a_2Eb" becomes "a_5F2Eb". Bytes are read as unsigned because a
// negative char would be widened and print as more than two digits. A null text writes nothing.
void MinitarStream::replaceNonSymbolCharacters(const char* text, OutputStream& out) {
    if (text == nullptr) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) {
            out.writeChar(char(*p));
        } else {
            out.printf("_%2.2X", unsigned(*p));
        }
    }
}

String MinitarStream::getFileDataEntrySymbolName(const char* name) {
    StringBuffer symbol(80, true);
    symbol << "_jyx_telva___MINITAR_DATA__";
    replaceNonSymbolCharacters(name, symbol);
    return String(symbol);
}

bool MinitarStream::isDebuggingMinitar() {
    // The variable is looked up on the first call; changing the environment later has no effect.
    // Only the first character counts: "1" and "10" switch debugging on, "true" does not.
    static const bool debugging = [] {
        const char* value = std::getenv("TELVA_DEBUG_MINITAR");
        return value != nullptr && value[0] == '1';
    }();
    return debugging;
}

OutputStream& MinitarStream::getMessageStream() { return SystemIO::out(); }
OutputStream& MinitarStream::getDiagnosticsStream() { return SystemIO::err(); }

namespace {
// Remembers that the message stream stands in the middle of a line of dots. It is set only where a
// dot is written, so the full lines of debugging mode are not followed by an extra line end.
bool dotsWritten = false;
}

void MinitarStream::reportProgress(const std::string& words) {
    OutputStream& out = getMessageStream();
    if (isDebuggingMinitar()) {
        out << words.c_str() << "\n";
    } else {
        out << ".";
        dotsWritten = true;
    }
    out.flush();
}

// Clearing the flag first makes a repeated call harmless: the second one writes nothing until
// another dot has appeared.
void MinitarStream::endProgressLine() {
    if (!dotsWritten) return;
    dotsWritten = false;
    getMessageStream() << "\n";
    getMessageStream().flush();
}

// Text flows from the assembly stream through the digest to `out`, so the fingerprint is computed
// while the package is written. The object changes on the way: dependencies become roots, root
// paths are resolved, sizes are recorded and label numbers are used up. A caller that needs its
// object unchanged passes a copy.
void MinitarStream::generate(OutputStream* out, const char* globalSymbol, bool withRoots) {
    SHA256OutputStream digest(out);
    std::unique_ptr<AssemblyOutputStream> assembly(
        AssemblyOutputStream::createAssemblyOutputStream(&digest, target));
    if (assembly == nullptr) Exception::throwException("Unknown generate target");
    assembly->generateConstDataSectionHeader();
    // Has to come before the root list, which would otherwise miss the libraries. The new roots
    // also take their labels here, ahead of the list labels below. With a single root (s1, s2) and
    // no dependencies or environment settings, the root list is s3, the environment list s4 and
    // the strings s5 to s8.
    resolveRunnables();
    const String rootList = getInternalSymbol(getNextInternalSymbolNumber());
    const String environmentList = getInternalSymbol(getNextInternalSymbolNumber());
    // Braced initializers are evaluated from left to right, so the four numbers rise in the order
    // in which the strings are written and listed.
    const String strings[4] = {getInternalSymbol(getNextInternalSymbolNumber()),
                               getInternalSymbol(getNextInternalSymbolNumber()),
                               getInternalSymbol(getNextInternalSymbolNumber()),
                               getInternalSymbol(getNextInternalSymbolNumber())};

    // The digest is handed over as the raw text stream as well: file data bypasses the assembly
    // stream but still has to be counted in the fingerprint. Passing `out` instead would leave the
    // contents of files out of it.
    generateRootEntryList(rootList, *assembly, withRoots, digest);
    generateEnvironmentEntryList(environmentList, *assembly);
    assembly->generateStringSymbolEntry(LocalSymbol(strings[0]), workingDirectory,
                                        "WorkingDirectory");
    assembly->generateStringSymbolEntry(LocalSymbol(strings[1]), executable, "Executable");
    assembly->generateStringSymbolEntry(LocalSymbol(strings[2]), commandLine, "CommandLine");
    assembly->generateStringSymbolEntry(LocalSymbol(strings[3]), defaultBehavior,
                                        "DefaultBehavior");

    // Taken before the package array is begun, because that array contains the fingerprint and
    // cannot be part of what it covers. Text added above this point changes the fingerprint, text
    // added below does not.
    const SHA256 fingerprint = digest.computeChecksum();
    const String package = getInternalSymbol(getNextInternalSymbolNumber());
    assembly->startPointerDataArrayAssignment(LocalSymbol(package), "MinitarStream::generate");
    assembly->addLocalSymbolValueToArray(LocalSymbol(rootList));
    assembly->addLocalSymbolValueToArray(LocalSymbol(environmentList));
    for (const String& label : strings) assembly->addLocalSymbolValueToArray(LocalSymbol(label));
    // The cast gives the signed form of the word: 0xFFFFFFFF is written as -1, and 1 stays 1.
    for (uint32_t word : fingerprint.words) assembly->addIntValueToArray(int32_t(word));
    assembly->addLLongValueToArray(0);
    assembly->finishLocalSymbolAssignment("MinitarStream::generate");
    assembly->declareGlobalSymbol(globalSymbol);
    assembly->assignLocalSymbolToGlobal(LocalSymbol(package), globalSymbol);
}

void MinitarStream::generateRootEntryList(const String& label, AssemblyOutputStream& out,
                                          bool withRoots, OutputStream& text) {
    if (withRoots) {
        // Data first, pointers second: an array cannot be interrupted by another label's data, and
        // the elements need the sizes that generateFileEntry records. The loop therefore works on
        // the stored roots and not on copies. Links are resolved before the data is generated,
        // since generateFileEntry would otherwise find a link and pack just its target's name.
        for (FileEntry& root : roots) {
            root.resolvePathLinks();
            root.generateNameEntry(out);
            root.generateFileEntry(*this, out, text);
        }
    }
    comment(out, {"generateRootEntryList", label});
    out.startPointerDataArrayAssignment(LocalSymbol(label), "FileEntry::array");
    if (withRoots) {
        for (const FileEntry& root : roots) root.addArrayEntry(out);
    }
    FileEntry::finishArray(out);
}

void MinitarStream::generateEnvironmentEntryList(const String& label, AssemblyOutputStream& out) {
    // Two passes for the same reason as with the roots: each key and value is a labelled string of
    // its own and must be complete before the array that points to them is opened.
    for (const EnvironmentEntry& entry : environment) entry.generateKeyAndValueEntries(out);
    out.startPointerDataArrayAssignment(LocalSymbol(label), "EnvironmentEntry::array");
    for (const EnvironmentEntry& entry : environment) entry.addArrayEntry(out);
    EnvironmentEntry::finishArray(out);
}

void MinitarStream::resolveRunnables() {
    // Leaving here means that a package without dependencies can be written where TELVA_ROOT is
    // not set.
    if (dependencies.empty()) return;
    const char* root = std::getenv("TELVA_ROOT");
    if (root == nullptr || *root == '\0') {
        Exception::throwException(
            "TELVA_ROOT is empty: the library lister of the installation cannot be found");
    }
    const std::string lister = std::string(root) + "/bin/telva_invoke";
    // Base name -> path; sorted, so that a package lists its libraries in
    // the same order each time.
    std::map<std::string, std::string> libraries;
    for (const std::string& dependency : dependencies) {
        ShellCommand command;
        command << lister.c_str() << "-v2-generic-perl-script"
                << "perl/get_required_libraries.pl" << dependency.c_str();
        StringBuffer line(256, true);
        command.printCommandLine(line);
        SystemIO::debug(DebugChannels::process) << "library lister: " << line << "\n";
        // Text still held in this program's buffers goes out before the lister can write its own
        // messages to the same terminal or log.
        OutputStream::flushall();
        // The lister's own message, when it fails, reaches standard error.
        FILE* pipe = FileUtilities::popen_ex(line.makeString(), "r");
        {
            // The inner block ends the reader's life before the pipe is closed below.
            FileInputStream in(pipe, false);
            for (;;) {
                StringBuffer path(256, true);
                if (!in.readLine(&path)) break;
                if (path.getLength() == 0) continue;
                std::string library = path.makeString();
                std::string base = str(basename(String(library.c_str())));
                // Assignment replaces an earlier path: if one dependency yields /a/libz.so and a
                // later one /b/libz.so, only /b/libz.so is packed. Both would be installed as
                // $VPROOT/libz.so, so just one can be kept.
                if (ignoredDependencies.count(base) == 0) libraries[base] = library;
            }
        }
        // The lister's success is known only from its exit status, after its output has been read
        // to the end. Output that stops early because of a failure would otherwise pass for a
        // complete list.
        int status = FileUtilities::pipeclose(pipe);
        if (status != 0) {
            Exception::throwException(
                String(("Cannot list required libraries of " + dependency).c_str()));
        }
    }
    // Reached only when every lister run has succeeded; a throw above leaves roots and
    // dependencies as they were. Emptying both containers keeps a second generate on this object
    // from adding the same libraries again, and clearing only the set would let a path be listed
    // twice.
    dependencies.clear();
    dependencySet.clear();
    // Library names are often links, such as libx.so.1 naming libx.so.1.2. With keepLinks false
    // the contents of the real file are packed, under the name by which the library was asked for.
    for (const auto& library : libraries) {
        addRoot(String(("$VPROOT/" + library.first).c_str()), String(library.second.c_str()),
                false);
    }
}

// ---------------------------------------------------------------- FileEntry

MinitarStream::FileEntry::FileEntry(MinitarStream& owner, const String& name, const String& path,
                                    bool keepLinks)
    : name(name),
      path(path),
      keepLinks(keepLinks),
      dataLabel(getInternalSymbol(owner.getNextInternalSymbolNumber())),
      nameLabel(getInternalSymbol(owner.getNextInternalSymbolNumber())),
      compressedSize(0),
      dataSize(-1) {}

// Only the source path changes; the install name stays as given. An empty path stands for a new
// empty directory and has nothing to resolve.
void MinitarStream::FileEntry::resolvePathLinks() {
    if (!keepLinks && !path.isEmpty()) path = ShellUtilities::resolveLinks(path);
}

void MinitarStream::FileEntry::generateNameEntry(AssemblyOutputStream& out) const {
    out.generateStringSymbolEntry(LocalSymbol(nameLabel), name, "FileEntry::name");
}

uint64_t MinitarStream::FileEntry::generateFileEntry(MinitarStream& owner,
                                                     AssemblyOutputStream& out,
                                                     OutputStream& text) {
    // Reset because the entry may be generated more than once, and links and directories must
    // report zero.
    compressedSize = 0;
    if (!path.isEmpty()) {
        // The link test comes first, so a link is packed as a link even when it leads to a
        // readable file or directory. An empty answer means that the path is not a link.
        String target = ShellUtilities::readlink(path);
        if (!target.isEmpty()) {
            generateSymbolicLinkDataEntry(out, target);
            return 0;
        }
        if (FileUtilities::fileIsReadableAndNotDirectory(path)) {
            compressedSize = generateRegularFileDataEntry(out, text);
            return compressedSize;
        }
    }
    if (path.isEmpty() || FileUtilities::fileIsReadableDirectory(path)) {
        generateDirectoryDataEntries(owner, out, text);
        return 0;
    }
    // A FIFO, a socket, a device, a missing or unreadable path: nothing that
    // could be installed.
    getDiagnosticsStream() << "Don't know what to do with " << path << "\n";
    if (throwExceptionOnError.get()) {
        Exception::throwException(String(("Cannot generate file entry for " + str(path)).c_str()));
    }
    return 0;
}

// The file is read in chunks that pass through the compressor into `bytes`, which turns each
// compressed byte into decimal text for `text`. Sizes are recorded only after everything has been
// accepted; each failure leaves by an exception.
uint64_t MinitarStream::FileEntry::generateRegularFileDataEntry(AssemblyOutputStream& out,
                                                                OutputStream& text) {
    reportProgress("Copying file " + str(path));
    bool notRegular = false;
    ReadFile in(FileUtilities::fopenRegularFile(path, &notRegular));
    if (in.file == nullptr) {
        // Replaced by something else since it was examined.
        if (notRegular) {
            Exception::throwException(
                String(("Cannot generate file entry for " + str(path)).c_str()));
        }
        Exception::throwExceptionFormat("Cannot read \"%s\": %s", path.c_str(),
                                        std::strerror(errno));
    }
    // The writer keeps its label line and text in a buffer and hands them on in pieces, so nothing
    // else may be written to `out` or `text` until finish() has run, or it would land inside the
    // array.
    impl::ByteArrayWriter bytes(&text, dataLabel, typeOf(out));
    uint64_t read = 0;
    bool refused = false;
    {
        // Streamed: a file is never held whole.
        _jyx_telva_pure_zlib::MostCompressedOutputStream compressor(&bytes);
        // 256 KiB a read, allocated on the heap and small enough for the unsigned length that
        // write takes.
        std::vector<char> chunk(1 << 18);
        for (;;) {
            size_t n = std::fread(chunk.data(), 1, chunk.size(), in.file);
            if (n == 0) break;
            read += n;
            // A count short of `n` is how the streams report a refusal; reading on would be wasted
            // work, since the package can no longer be completed.
            if (compressor.write(chunk.data(), unsigned(n)) != n) {
                refused = true;
                break;
            }
        }
        // fread returns 0 at the end of the file and on a read error alike, so the two are told
        // apart here. Without this test a file cut short by an error would be packed as if it were
        // complete. EIO stands in when errno carries no reason.
        if (std::ferror(in.file)) {
            int error = errno;
            Exception::throwExceptionFormat("Cannot read \"%s\": %s", path.c_str(),
                                            std::strerror(error != 0 ? error : EIO));
        }
        // Asked for explicitly because the result tells whether the last compressed bytes were
        // accepted; the compressor's destructor could not report that.
        if (!refused && !compressor.flush_self(true)) refused = true;
    }
    if (refused || bytes.hasFailed()) Exception::throwException("Write failed");
    // Runs after the block has destroyed the compressor, so no compressed byte can arrive once the
    // array is closed. Closing hands over the buffered rest, which may itself be refused; hence
    // the second test.
    bytes.finish();
    if (bytes.hasFailed()) Exception::throwException("Write failed");
    // The count of bytes really read, not the size the system reports: if a file of 100 bytes
    // grows to 120 before it is read, 120 is recorded and agrees with the packed data.
    dataSize = int64_t(read);
    // Counts compressed bytes, not characters of text: the byte 200 counts as one although it is
    // written with three digits.
    return bytes.getCount();
}

void MinitarStream::FileEntry::generateSymbolicLinkDataEntry(AssemblyOutputStream& out,
                                                             const String& target) const {
    // The target is packed unchanged, so an absolute one will name the same absolute path on the
    // machine where the package is installed, outside the install root unless it happens to lie
    // there. This is reported but does not stop the packing.
    if (target[0] == '/') {
        getDiagnosticsStream() << "Global link " << path << " => " << target << "\n";
    }
    reportProgress("Copying link " + str(path) + " => " + str(target));
    out.generateStringSymbolEntry(LocalSymbol(dataLabel), target, "FileEntry::linkPath");
}

// Recurses through generateFileEntry, so a whole subtree is written before the array of its top
// directory. For a directory holding a and b the text is: name of a, data of a, name of b, data of
// b, then the array with both elements.
void MinitarStream::FileEntry::generateDirectoryDataEntries(MinitarStream& owner,
                                                            AssemblyOutputStream& out,
                                                            OutputStream& text) {
    if (path.isEmpty()) {
        comment(out, {"generateMKDIR", dataLabel});
        out.startPointerDataArrayAssignment(LocalSymbol(dataLabel), "FileEntry::array");
        finishArray(out);
        return;
    }
    comment(out, {"generateDirectoryDataEntries", path, dataLabel});
    reportProgress("Copying directory " + str(path));
    // Members live only until their elements are written; the package keeps nothing of them but
    // labels and text. Their labels come from the owner's counter, which keeps them unique across
    // nested directories.
    std::vector<FileEntry> members;
    for (const std::string& name : listMembers(str(path))) {
        // Links inside a directory stay links. One that leads back to a parent directory therefore
        // ends as a short string entry and cannot make the recursion endless.
        members.emplace_back(owner, String(name.c_str()), String((str(path) + "/" + name).c_str()),
                             true);
        // Valid only until the next emplace_back, which may move the members.
        FileEntry& member = members.back();
        member.generateNameEntry(out);
        member.generateFileEntry(owner, out, text);
    }
    out.startPointerDataArrayAssignment(LocalSymbol(dataLabel), "FileEntry::array");
    for (const FileEntry& member : members) member.addArrayEntry(out);
    finishArray(out);
}

// To be called after generateFileEntry, which sets both recorded sizes. The reader relies on the
// order of the values: the name label comes first although the data label has the lower number (s2
// before s1 for the first root).
void MinitarStream::FileEntry::addArrayEntry(AssemblyOutputStream& out) const {
    // The current directory stands in for an empty path, so that the element gets the mode of a
    // directory; the reader tells the kind of data by that mode.
    const char* examined = path.isEmpty() ? "." : path.c_str();
    // Zero is a valid recorded size, so an empty regular file keeps it; only the initial -1 falls
    // back to asking the system.
    long long size = dataSize >= 0 ? dataSize : FileUtilities::getFileOrLinkSize(examined);
    out.addLocalSymbolValueToArray(LocalSymbol(nameLabel));
    out.addLocalSymbolValueToArray(LocalSymbol(dataLabel));
    out.addLLongValueToArray(size);
    out.addLLongValueToArray(int64_t(compressedSize));
    out.addLLongValueToArray(FileUtilities::getFileOrLinkTimestamp(examined));
    out.addLLongValueToArray(FileUtilities::getFileOrLinkMode(examined));
}

void MinitarStream::FileEntry::finishArray(AssemblyOutputStream& out) {
    out.finishLocalSymbolAssignmentByNULLEntry(6, "FileEntry::finishArray");
}

// ---------------------------------------------------------------- EnvironmentEntry

MinitarStream::EnvironmentEntry::EnvironmentEntry(MinitarStream& owner, const String& key,
                                                  const String& value)
    : key(key),
      value(value),
      keyLabel(getInternalSymbol(owner.getNextInternalSymbolNumber())),
      valueLabel(getInternalSymbol(owner.getNextInternalSymbolNumber())) {}

void MinitarStream::EnvironmentEntry::generateKeyAndValueEntries(AssemblyOutputStream& out) const {
    out.generateStringSymbolEntry(LocalSymbol(keyLabel), key, "EnvironmentEntry::key");
    out.generateStringSymbolEntry(LocalSymbol(valueLabel), value, "EnvironmentEntry::value");
}

void MinitarStream::EnvironmentEntry::addArrayEntry(AssemblyOutputStream& out) const {
    out.addLocalSymbolValueToArray(LocalSymbol(keyLabel));
    out.addLocalSymbolValueToArray(LocalSymbol(valueLabel));
}

void MinitarStream::EnvironmentEntry::finishArray(AssemblyOutputStream& out) {
    out.finishLocalSymbolAssignmentByNULLEntry(2, "EnvironmentEntry::finishArray");
}

// ---------------------------------------------------------------- ByteArrayWriter

namespace impl {

namespace {

// The decimal text of every byte value.
struct ByteTexts {
    ByteTexts() {
        // Four characters hold the longest text, "255", and its NUL. snprintf returns the length
        // without the NUL: 1 for 7, 3 for 255.
        for (unsigned b = 0; b < 256; ++b) length[b] = uint8_t(std::snprintf(text[b], 4, "%u", b));
    }
    char text[256][4];
    uint8_t length[256];
};

const ByteTexts& byteTexts() {
    // Built on the first call and shared by all writers from then on.
    static const ByteTexts texts;
    return texts;
}

// The most text one byte adds: "\n.byte " and three digits (and the NUL
// the table copies with them).
constexpr size_t kMostPerByte = 12;
// Far more than the label line, which the constructor copies in without a check, and than the
// closing text, which finish places after emptying the buffer if need be.
constexpr size_t kBufferBytes = 1 << 16;

}  // namespace

ByteArrayWriter::ByteArrayWriter(OutputStream* target, const String& label,
                                 AssemblyOutputStream::AssemblyType type)
    : target(target), type(type), count(0), buffer(kBufferBytes), used(0), failed(false) {
    // Stays in the buffer for now; for label s12 it is ".s12 : .byte ". The first value follows it
    // directly, which is why write puts no separator before value 0.
    std::string line = "." + str(label) + " : .byte ";
    std::memcpy(buffer.data(), line.data(), line.size());
    used = line.size();
}

// Hands nothing on: text still buffered is dropped unless finish() or flush() was called. The
// target belongs to the caller and is not closed.
ByteArrayWriter::~ByteArrayWriter() {}

// The buffer is emptied even after a refusal, so there is always room again, and the text is
// discarded. `failed` is never cleared, which keeps a gap in the text from being followed by later
// pieces.
void ByteArrayWriter::handOver() {
    if (used == 0) return;
    if (!failed && !target->writeBuffer(buffer.data(), unsigned(used))) failed = true;
    used = 0;
}

unsigned ByteArrayWriter::write(const char* data, unsigned len) {
    if (failed) return 0;
    const ByteTexts& texts = byteTexts();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    char* out = buffer.data();
    for (unsigned i = 0; i < len; ++i) {
        // Checked before each byte, so the copies below need no checks of their own. After a
        // refusal the answer is the number of bytes formatted in this call, which is less than
        // `len` and tells the caller to stop.
        if (buffer.size() - used < kMostPerByte) {
            handOver();
            if (failed) return i;
        }
        // Separators go before a value, so no line ends in a comma. Of 18 bytes, numbers 0 to 15
        // share the label line, number 16 begins a new ".byte " line and number 17 follows a
        // comma. `count` runs on between calls, so the text does not depend on how the data was
        // divided.
        if (count % 16 == 0) {
            if (count != 0) {
                std::memcpy(out + used, "\n.byte ", 7);
                used += 7;
            }
        } else {
            out[used++] = ',';
        }
        const unsigned char b = bytes[i];
        // A copy of fixed size, with `used` advanced only by the digits: for 7 it grows by one,
        // and the surplus is overwritten by whatever comes next.
        std::memcpy(out + used, texts.text[b], 4);
        used += texts.length[b];
        ++count;
    }
    return len;
}

void ByteArrayWriter::flush() { handOver(); }

void ByteArrayWriter::finish() {
    // An array without values gets one 64-bit zero, as the assembly stream
    // closes one.
    static const char kX86Zero[] = "0,0";
    static const char kX86_64Zero[] = "0";
    std::string tail;
    if (count == 0) tail = type == AssemblyOutputStream::X86_64_GNU ? kX86_64Zero : kX86Zero;
    tail += "\n# SymbolOutputStream done\n";
    // The room left by write is meant for one more value and may be too small for the closing
    // text, so the buffer is emptied first when necessary.
    if (buffer.size() - used < tail.size()) handOver();
    std::memcpy(buffer.data() + used, tail.data(), tail.size());
    used += tail.size();
    // Whether this last piece was accepted shows only in hasFailed(), so the caller has to ask
    // after finish(). It may be called once per array; a second call would write the closing text
    // again.
    handOver();
}

}  // namespace impl

}  // namespace minitar
}  // namespace _jyx_telva_utl
