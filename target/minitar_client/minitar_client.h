/* The client library of virtual-prototype packages,
 * "utl.minitar.client.libmain.a": linked by the package linker
 * (v2home/bin/telva_link_assembly_input) with the assembled package data
 * into a self-extracting executable, once for i386 and once for x86-64. The
 * package itself is described where it is written:
 * src/createvp/minitar/MinitarStream.h (the text, the memory image, the
 * install names).
 *
 *   PACKAGE [INSTALL_ROOT]
 *
 * The install root is INSTALL_ROOT, else the environment's VPROOT, else,
 * for a runner (default behaviour RUN_VP), the directory holding the
 * program, else the program's path without a final ".exe" followed by
 * ".vproot". It is made absolute and created when missing, and VPROOT is set
 * to it. Then, in order:
 *
 *   1. the environment: each entry of the package sets its variable to the
 *      value with "$NAME" and "${NAME}" replaced by the variable's value (an
 *      unset variable gives nothing); a key "=NAME" sets NAME only when it is
 *      not set already; a value that comes out empty unsets the variable;
 *   2. the files, as the default behaviour says (below): each root's name,
 *      with "$NAME" and "${NAME}" replaced (a reference to an unset variable
 *      stays as written), must lie below the install root; regular files
 *      (inflated, with their permission bits and modification time),
 *      symbolic links (their text as stored), directories with their members
 *      and empty directories are made there. A file is written beside its
 *      place and renamed onto it, so a running program is never overwritten
 *      in place. When every root is installed, ".v2.vp.installed" in the
 *      install root records the package's fingerprint;
 *   3. the run: the working directory (when set) is entered, and the program
 *      to run is executed with the words of the command line, each with its
 *      variables replaced as the names are.
 *
 *   default behaviour    installs                          runs
 *   "" or DO_EVERYTHING  unless this package is installed  yes
 *   INSTALL_VP_FILES     unless this package is installed  no
 *   FORCE_INSTALL        always, over what is there         no
 *   RUN_VP               no                                 yes
 *
 * Nothing is ever written outside the install root: a root name outside it
 * or with a ".." component, a member name holding "/" or being "." or "..",
 * and any place below a symbolic link (a link the package made included:
 * every directory on the way is opened without following links) are
 * refused. Set-user and set-group bits are not installed. A damaged package
 * is refused with a message naming the entry: a program file cut short, and
 * anything of its image that does not hold together (a pointer out of the
 * package, an unknown entry type, ...: image.c) before anything is
 * installed or run; file data that does not inflate to its size when the
 * file is installed (what was installed before it then stays, and the
 * fingerprint is not recorded, so the next run installs again).
 *
 * Messages go to standard error as "PROGRAM: ..."; the exit status is 0, 1
 * for a refusal or failure, 2 for a wrong command line, 127 when the program
 * to run cannot be executed.
 */
#ifndef MINITAR_CLIENT_H
#define MINITAR_CLIENT_H

#include <stddef.h>
#include <stdint.h>

/* A package's memory image: its bytes, the address its pointers count from
 * (that of bytes[0] where it is linked), its size, and the width of a
 * pointer slot (4 on i386, 8 on x86-64). */
struct mc_image {
    const unsigned char* bytes;
    uint64_t size;
    uint64_t address;
    unsigned width;
};

/* Directories nest at most this deep in a package. */
#define MC_MOST_DEPTH 256

/* A file element of the memory image, read out: its pointers lead into the
 * image (NULL for a null one). */
struct mc_entry {
    const char* name;
    const unsigned char* data;
    int64_t size;
    uint64_t compressed_size;
    int64_t mtime;
    int64_t mode;
};

/* The package array, read out. */
struct mc_package {
    const struct mc_image* image;
    const unsigned char* roots;       /* the root list */
    const unsigned char* environment; /* the environment list */
    const char* working_directory;
    const char* executable;
    const char* command_line;
    const char* default_behavior;
    uint32_t fingerprint[8];
};

/* The image (image.c). mc_read_package reads the package array at offset
 * `root` of the image and checks, before anything is used, all that the
 * program reads later (image.c says how): 0, or 1 after a message
 * ("damaged package: ..." naming the entry). The readers below may only
 * walk a package read so. */
int mc_read_package(const struct mc_image* image, uint64_t root, struct mc_package* package);
/* The element at `list` (NULL name: the terminator) and the next one. */
void mc_read_entry(const struct mc_image* image, const unsigned char* list, struct mc_entry* entry);
const unsigned char* mc_next_entry(const struct mc_image* image, const unsigned char* list);
/* The environment pair at `list` (NULL key: the terminator) and the next. */
void mc_read_pair(const struct mc_image* image, const unsigned char* list, const char** key,
                  const char** value);
const unsigned char* mc_next_pair(const struct mc_image* image, const unsigned char* list);

/* Messages (message.c): "PROGRAM: " and the text on standard error. */
extern const char* mc_program;
void mc_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Texts (launch.c). Each returns a new string (malloc) or NULL when memory
 * runs out. */
enum mc_unset { MC_UNSET_EMPTY, MC_UNSET_KEPT };
char* mc_expand(const char* text, enum mc_unset unset);
/* The words of a command line (see MinitarCommands.h): NULL-terminated, in
 * *count; NULL when memory runs out. */
char** mc_split_command_line(const char* line, size_t* count);

/* Inflates the data of the regular file `entry` (a sequence of zlib
 * streams, compressed_size bytes of a checked image) into `fd`, which must
 * come to exactly its size: 0, or 1 after a message naming `shown`
 * (install.c). */
int mc_inflate(int fd, const struct mc_entry* entry, const char* shown);

/* The steps (install.c, launch.c); 0 on success, else the exit status. */
int mc_apply_environment(const struct mc_package* package);
int mc_install(const struct mc_package* package, const char* root);
int mc_run(const struct mc_package* package);

/* Whether this program's own file holds all that its loaded segments map
 * (a package cut short would fault at the first page past its end): 0, or
 * 1 after a message. Without /proc/self/exe it cannot tell, and answers 0. */
int mc_check_program_file(void);

/* The whole program on a package image whose package array lies at offset
 * `root` (this program's file checked first: mc_check_program_file). */
int mc_main(const struct mc_image* image, uint64_t root, int argc, char** argv);

#endif /* MINITAR_CLIENT_H */
