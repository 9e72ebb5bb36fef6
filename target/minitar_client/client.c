/* The program of a package: its command line, the install root and the
 * default behaviour (minitar_client.h). */
#define _GNU_SOURCE
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "minitar_client.h"

/* This program's file; NULL when unknown. */
static char* program_file(void) {
    char* path = malloc(PATH_MAX);
    if (path == NULL) return NULL;
    /* readlink adds no terminator, so one byte is held back for the 0 written below. */
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX - 1);
    if (n <= 0) {
        free(path);
        return NULL;
    }
    path[n] = '\0';
    return path;
}

/* The install root when none is given (minitar_client.h). */
static char* default_root(int runner) {
    char* file = program_file();
    if (file == NULL) return NULL;
    if (runner) {
        /* dirname may cut `file` in place and return a pointer into it, so the result is copied
           before `file` is freed. */
        char* directory = strdup(dirname(file));
        free(file);
        return directory;
    }
    size_t length = strlen(file);
    /* "/opt/demo.exe" becomes "/opt/demo" and then "/opt/demo.vproot"; a file without the suffix
       just gets ".vproot" added. */
    if (length > 4 && strcmp(file + length - 4, ".exe") == 0) file[length - 4] = '\0';
    /* 7 characters of ".vproot" and the final 0. */
    char* root = malloc(strlen(file) + 8);
    if (root != NULL) sprintf(root, "%s.vproot", file);
    free(file);
    return root;
}

/* `path` absolute and without a trailing "/" (the root itself excepted). */
static char* absolute(const char* path) {
    char* result;
    if (path[0] == '/') {
        result = strdup(path);
    } else {
        char* here = getcwd(NULL, 0);
        if (here == NULL) return NULL;
        /* The 2 extra bytes are the "/" between the parts and the final 0. */
        result = malloc(strlen(here) + strlen(path) + 2);
        if (result != NULL) sprintf(result, "%s/%s", here, path);
        free(here);
    }
    if (result == NULL) return NULL;
    size_t length = strlen(result);
    while (length > 1 && result[length - 1] == '/') result[--length] = '\0';
    return result;
}

/* mkdir -p. */
static int make_directories(char* path) {
    /* Starts after the first character, so the leading "/" of an absolute path is never cut to an
       empty name. For "/a/b" it makes "/a", then "/a/b". The path is cut in place and restored
       after each step. */
    for (char* p = path + 1;; ++p) {
        if (*p == '/' || *p == '\0') {
            char saved = *p;
            *p = '\0';
            int result = mkdir(path, 0755);
            int error = errno;
            *p = saved;
            /* EEXIST is no failure here, but it also covers a plain file of that name; the stat
               after the loop catches one at the end of the path. */
            if (result != 0 && error != EEXIST) {
                errno = error;
                return -1;
            }
            if (saved == '\0') break;
        }
    }
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

/* Compares the file's size with the furthest file byte that a loadable segment needs, taken from
   the program headers in memory. Returns 1 only for a proven shortfall; when size or headers can't
   be had it returns 0 and the start goes on. */
int mc_check_program_file(void) {
    int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    int known = fstat(fd, &st) == 0;
    close(fd);
    const ElfW(Phdr)* headers = (const ElfW(Phdr)*)getauxval(AT_PHDR);
    unsigned long count = getauxval(AT_PHNUM);
    if (!known || headers == NULL) return 0;
    uint64_t needed = 0;
    for (unsigned long i = 0; i < count; ++i) {
        if (headers[i].p_type != PT_LOAD) continue;
        /* p_filesz and not p_memsz, because zero-filled memory takes no bytes in the file. A
           segment at offset 8192 with 1280 file bytes needs a file of at least 9472. */
        uint64_t end = (uint64_t)headers[i].p_offset + headers[i].p_filesz;
        if (end > needed) needed = end;
    }
    if ((uint64_t)st.st_size >= needed) return 0;
    mc_error(
        "damaged package: the program file holds %llu bytes, not the %llu it was linked with "
        "(cut short)",
        (unsigned long long)st.st_size, (unsigned long long)needed);
    return 1;
}

/* Goes from the command line through the checks to root, environment, install and run, stopping at
   the first failure. Returns 2 for wrong usage, 1 for failures found here, else the status of the
   step that ended it. */
int mc_main(const struct mc_image* image, uint64_t package_offset, int argc, char** argv) {
    if (argc > 0 && argv[0] != NULL) {
        const char* slash = strrchr(argv[0], '/');
        mc_program = slash != NULL ? slash + 1 : argv[0];
    }
    if (argc > 2 || (argc == 2 && (strcmp(argv[1], "--help") == 0 || argv[1][0] == '\0'))) {
        fprintf(stderr, "Usage: %s [INSTALL_ROOT]\n", mc_program);
        return 2;
    }
    if (mc_check_program_file() != 0) return 1;
    struct mc_package package;
    if (mc_read_package(image, package_offset, &package) != 0) return 1;
    const char* behavior = package.default_behavior;
    /* Both steps are on unless the behaviour turns one off; an empty behaviour means the same as
       DO_EVERYTHING. */
    int install = 1, run = 1;
    if (strcmp(behavior, "RUN_VP") == 0) {
        install = 0;
    } else if (strcmp(behavior, "INSTALL_VP_FILES") == 0 ||
               strcmp(behavior, "FORCE_INSTALL") == 0) {
        run = 0;
    } else if (behavior[0] != '\0' && strcmp(behavior, "DO_EVERYTHING") != 0) {
        mc_error("damaged package: unknown default behaviour \"%s\"", behavior);
        return 1;
    }

    const char* given = argc == 2 ? argv[1] : getenv("VPROOT");
    /* The argument wins over VPROOT, and an empty VPROOT counts as unset. Without either, a
       run-only package uses the program's own directory, others the ".vproot" path beside the
       program. */
    char* chosen = given != NULL && given[0] != '\0' ? strdup(given) : default_root(!install);
    char* root = chosen != NULL ? absolute(chosen) : NULL;
    free(chosen);
    if (root == NULL) {
        mc_error("cannot tell the install root: give it as the argument or in VPROOT");
        return 1;
    }
    if (install && make_directories(root) != 0) {
        mc_error("cannot make the install root %s: %s", root, strerror(errno));
        return 1;
    }
    /* Set before the package's environment is applied, replacing any inherited value with the
       absolute path. setenv copies the text, so `root` can be freed before the run. */
    if (setenv("VPROOT", root, 1) != 0) {
        mc_error("cannot set VPROOT: %s", strerror(errno));
        return 1;
    }
    int status = mc_apply_environment(&package);
    if (status == 0 && install) status = mc_install(&package, root);
    free(root);
    if (status != 0) return status;
    /* Writes out buffered output before mc_run takes over, so that earlier messages are not held
       back. */
    fflush(NULL);
    return run ? mc_run(&package) : 0;
}
