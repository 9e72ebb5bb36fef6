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
 * (an unknown entry type, file data that does not inflate to its size) is
 * refused with a message naming the entry; what was installed before stays,
 * and the fingerprint is not recorded, so the next run installs again.
 *
 * Messages go to standard error as "PROGRAM: ..."; the exit status is 0, 1
 * for a refusal or failure, 2 for a wrong command line, 127 when the program
 * to run cannot be executed.
 */
#ifndef MINITAR_CLIENT_H
#define MINITAR_CLIENT_H

#include <stddef.h>
#include <stdint.h>

/* A file element of the memory image, read out. */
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
    const unsigned char* roots;       /* the root list */
    const unsigned char* environment; /* the environment list */
    const char* working_directory;
    const char* executable;
    const char* command_line;
    const char* default_behavior;
    uint32_t fingerprint[8];
};

/* The image (image.c). Arrays are read byte by byte: nothing is aligned. */
void mc_read_package(const void* image, struct mc_package* package);
/* The element at `list` (NULL name: the terminator) and the next one. */
void mc_read_entry(const unsigned char* list, struct mc_entry* entry);
const unsigned char* mc_next_entry(const unsigned char* list);
/* The environment pair at `list` (NULL key: the terminator) and the next. */
void mc_read_pair(const unsigned char* list, const char** key, const char** value);
const unsigned char* mc_next_pair(const unsigned char* list);

/* Messages (client.c): "PROGRAM: " and the text on standard error. */
extern const char* mc_program;
void mc_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Texts (launch.c). Each returns a new string (malloc) or NULL when memory
 * runs out. */
enum mc_unset { MC_UNSET_EMPTY, MC_UNSET_KEPT };
char* mc_expand(const char* text, enum mc_unset unset);
/* The words of a command line (see MinitarCommands.h): NULL-terminated, in
 * *count; NULL when memory runs out. */
char** mc_split_command_line(const char* line, size_t* count);

/* The steps (install.c, launch.c); 0 on success, else the exit status. */
int mc_apply_environment(const struct mc_package* package);
int mc_install(const struct mc_package* package, const char* root);
int mc_run(const struct mc_package* package);

/* The whole program on a package image. */
int mc_main(const void* image, int argc, char** argv);

#endif /* MINITAR_CLIENT_H */
