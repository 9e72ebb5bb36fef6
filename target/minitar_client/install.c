/* Installing a package's files under the install root (minitar_client.h).
 *
 * Every place is reached from a descriptor of the install root, one name at
 * a time, each directory opened with O_NOFOLLOW: a symbolic link on the way
 * (one that was there, or one the package made a moment ago) ends the walk
 * instead of leading out of the root. Files are written into a temporary
 * name in their directory and renamed onto their own. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "minitar_client.h"

/* 256 KiB, the most that one call of inflate can produce; mc_inflate takes it from the heap, not
   from the stack. */
#define OUTPUT_BUFFER (1 << 18)
/* The largest piece of compressed data given to zlib at once. */
#define INPUT_PIECE (1u << 30)

/* Runs on through the whole process, so two files of one install get different temporary names;
   the process id in the name keeps two running processes apart. */
static unsigned temporary_counter;

/* Whether `name` can be one entry of a directory. */
static int is_single_name(const char* name) {
    /* The name goes straight to openat and its relatives as one step of the walk. A "/" would make
       it several steps that O_NOFOLLOW does not check one by one, and ".." would climb out of the
       directory. */
    return name[0] != '\0' && strchr(name, '/') == NULL && strcmp(name, ".") != 0 &&
           strcmp(name, "..") != 0;
}

/* Changes the modification time alone: UTIME_OMIT leaves the access time as it is.
   AT_SYMLINK_NOFOLLOW puts the time on a link itself and not on its target. A failure is ignored,
   so a file system that cannot store the time does not stop the install. */
static void set_time(int dirfd, const char* name, int64_t mtime) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = (time_t)mtime;
    times[1].tv_nsec = 0;
    (void)utimensat(dirfd, name, times, AT_SYMLINK_NOFOLLOW);
}

/* write may take less than it was given, so the loop goes on from the first byte not yet taken. An
   interrupted call is repeated. A result of 0 counts as failure, since repeating it could go on
   for ever. On -1 the callers that report it read errno. */
static int write_all(int fd, const unsigned char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        data += n;
        length -= (size_t)n;
    }
    return 0;
}

/* Writes the inflated data of `entry` to `fd` in rounds of one output buffer and demands exactly
   entry->size bytes. Returns 0, or 1 after a message. On failure `fd` stays open and may already
   hold part of the data, which is why install_file gives it a temporary file. */
int mc_inflate(int fd, const struct mc_entry* entry, const char* shown) {
    /* The data is walked with a pointer, so its length has to fit size_t. With a 32-bit size_t a
       length of 5 GiB is refused here. */
    if (entry->compressed_size > SIZE_MAX) {
        mc_error("damaged package: %s: its data does not fit this machine", shown);
        return 1;
    }
    unsigned char* out = malloc(OUTPUT_BUFFER);
    if (out == NULL) {
        mc_error("%s: out of memory", shown);
        return 1;
    }
    z_stream z;
    /* Zeroed allocator fields make zlib use its own allocation functions, and avail_in of 0 makes
       the first round of the loop load input. */
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) {
        free(out);
        mc_error("%s: cannot start inflating", shown);
        return 1;
    }
    const unsigned char* in = entry->data;
    uint64_t left = entry->compressed_size;
    uint64_t total = 0;
    int status = 0;
    for (;;) {
        /* zlib counts its input in a uInt, which may be narrower than `left`, so the data goes in
           by pieces. With 2.5 GiB left the pieces are 1 GiB, 1 GiB and 0.5 GiB, each loaded when
           the one before is used up. */
        if (z.avail_in == 0 && left > 0) {
            uInt piece = left > INPUT_PIECE ? INPUT_PIECE : (uInt)left;
            z.next_in = (Bytef*)in;
            z.avail_in = piece;
            in += piece;
            left -= piece;
        }
        /* The whole buffer is offered again each round, because what the last round produced has
           already been written out. */
        z.next_out = out;
        z.avail_out = OUTPUT_BUFFER;
        int result = inflate(&z, Z_NO_FLUSH);
        size_t produced = OUTPUT_BUFFER - z.avail_out;
        total += produced;
        /* Checked before the write, so no more than entry->size bytes ever reach the file, however
           far the data would inflate. */
        if ((int64_t)total > entry->size) {
            mc_error("damaged package: %s: its data holds more than its %lld bytes", shown,
                     (long long)entry->size);
            status = 1;
            break;
        }
        if (produced > 0 && write_all(fd, out, produced) != 0) {
            mc_error("cannot write %s: %s", shown, strerror(errno));
            status = 1;
            break;
        }
        if (result == Z_STREAM_END) {
            /* A stream's end is the end of the data only when no input is left, neither in zlib's
               hands nor still to be loaded. */
            if (z.avail_in == 0 && left == 0) break;
            /* Another zlib stream follows. */
            if (inflateReset(&z) != Z_OK) {
                mc_error("%s: cannot go on inflating", shown);
                status = 1;
                break;
            }
            /* inflateReset leaves next_in and avail_in alone, so the next round starts at the byte
               after the finished stream. `total` is not reset either: entry->size covers all
               streams together. */
            continue;
        }
        if (result == Z_OK) continue;
        /* Z_BUF_ERROR says that this call could make no progress. With input left, the loop goes
           on. With none left, the stream stopped before its end: data cut in the middle gives Z_OK
           for its last bytes, then this result in the next round. A compressed size of 0 ends here
           too, so even an empty file needs a zlib stream. */
        if (result == Z_BUF_ERROR && !(z.avail_in == 0 && left == 0)) continue;
        if (result == Z_BUF_ERROR) {
            mc_error("damaged package: %s: its data is truncated", shown);
        } else {
            mc_error("damaged package: %s: its data is not valid compressed data", shown);
        }
        status = 1;
        break;
    }
    /* Too many bytes were caught inside the loop, so this finds streams that end properly but hold
       too few. The test of `status` avoids a second message for one failure. */
    if (status == 0 && (int64_t)total != entry->size) {
        mc_error("damaged package: %s: its data holds %llu bytes, not %lld", shown,
                 (unsigned long long)total, (long long)entry->size);
        status = 1;
    }
    inflateEnd(&z);
    free(out);
    return status;
}

/* Fails when `name` in `dirfd` is a directory (it is never replaced by a
 * file or a link); 0 when it is something else or nothing. */
static int refuse_directory(int dirfd, const char* name, const char* shown) {
    struct stat st;
    /* A failing fstatat counts as nothing being there; if the directory has a real problem, the
       calls that follow run into it and report it. */
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        mc_error("cannot install %s: a directory is in its place", shown);
        return 1;
    }
    return 0;
}

/* Writes the data under a temporary name, sets mode and time, then renames. The rename replaces an
   older file in one step, so a reader finds either the old or the complete new one, and a failure
   before it leaves the old file untouched. */
static int install_file(int dirfd, const char* name, const struct mc_entry* entry,
                        const char* shown) {
    if (refuse_directory(dirfd, name, shown)) return 1;
    char temporary[64];
    int fd = -1;
    /* O_EXCL makes sure the file is a new one. A name left by an earlier process with the same id
       gives EEXIST and the next number is tried, up to 100 times; another error ends the loop at
       once. Mode 0600 keeps other users out until the data is complete. */
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        snprintf(temporary, sizeof temporary, ".minitar-%ld-%u", (long)getpid(),
                 temporary_counter++);
        fd = openat(dirfd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        mc_error("cannot write %s: %s", shown, strerror(errno));
        return 1;
    }
    int status = mc_inflate(fd, entry, shown);
    if (status == 0) {
        (void)fchmod(fd, (mode_t)(entry->mode & 0777));
        /* Set after the last write, which would otherwise move the time again, and before the
           rename, so the file appears under its own name with mode and time in place. The mask
           0777 above drops the set-user-ID, set-group-ID and sticky bits. */
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = (time_t)entry->mtime;
        times[1].tv_nsec = 0;
        (void)futimens(fd, times);
    }
    /* Some file systems report a failed write only at close, so its result decides whether the
       file may be renamed. */
    if (close(fd) != 0 && status == 0) {
        mc_error("cannot write %s: %s", shown, strerror(errno));
        status = 1;
    }
    if (status == 0 && renameat(dirfd, temporary, dirfd, name) != 0) {
        mc_error("cannot install %s: %s", shown, strerror(errno));
        status = 1;
    }
    /* Reached with the temporary file still there, whether inflating, closing or renaming failed. */
    if (status != 0) (void)unlinkat(dirfd, temporary, 0);
    return status;
}

/* symlinkat does not replace an existing entry, so the old one is removed first; that nothing was
   there (ENOENT) is fine. Unlike install_file, this leaves a moment without any entry of that
   name. The target is stored as packed, without replacing variables, and entry->data has to end in
   a zero byte. */
static int install_link(int dirfd, const char* name, const struct mc_entry* entry,
                        const char* shown) {
    if (refuse_directory(dirfd, name, shown)) return 1;
    if (unlinkat(dirfd, name, 0) != 0 && errno != ENOENT) {
        mc_error("cannot replace %s: %s", shown, strerror(errno));
        return 1;
    }
    if (symlinkat((const char*)entry->data, dirfd, name) != 0) {
        mc_error("cannot make the link %s: %s", shown, strerror(errno));
        return 1;
    }
    set_time(dirfd, name, entry->mtime);
    return 0;
}

/* Opens the directory `name` of `dirfd`, made with `mode` when missing (a
 * packed directory 0700 until its members are in, a directory on the way to
 * a root 0755); -1 after a message. A link or another entry in its place is
 * refused. */
static int open_directory(int dirfd, const char* name, const char* shown, mode_t mode) {
    int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        /* EEXIST is no failure: something else made the entry since the first open. The second
           open has the same flags, so a link put there meanwhile is still refused. */
        if (mkdirat(dirfd, name, mode) != 0 && errno != EEXIST) {
            mc_error("cannot make the directory %s: %s", shown, strerror(errno));
            return -1;
        }
        fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        /* With O_NOFOLLOW and O_DIRECTORY together, a link can show up as either of these errors,
           and a plain file as ENOTDIR. */
        if (errno == ELOOP || errno == ENOTDIR) {
            mc_error("refused: %s lies below a link or a file, not a directory", shown);
        } else {
            mc_error("cannot open the directory %s: %s", shown, strerror(errno));
        }
    }
    return fd;
}

/* Declared ahead because the calls form a circle: install_entry, install_directory,
   install_members and install_entry again for each member. Each level of nesting keeps one
   directory descriptor open. */
static int install_entry(const struct mc_image* image, int dirfd, const char* name,
                         const struct mc_entry* entry, const char* shown);

/* The members of a directory's file list into `fd`. */
static int install_members(const struct mc_image* image, int fd, const unsigned char* list,
                           const char* shown) {
    for (;; list = mc_next_entry(image, list)) {
        struct mc_entry member;
        mc_read_entry(image, list, &member);
        /* An entry without a name closes the list, so an empty directory is a list of just that
           entry. */
        if (member.name == NULL) return 0;
        if (!is_single_name(member.name)) {
            mc_error("refused: the member \"%s\" of %s is no single name", member.name, shown);
            return 1;
        }
        /* Two more for the "/" and the final zero: "/opt/a" and "bin" need 6 + 3 + 2 = 11 bytes.
           This path serves messages; the file calls use `fd` and the single name. */
        size_t length = strlen(shown) + strlen(member.name) + 2;
        char* inner = malloc(length);
        if (inner == NULL) {
            mc_error("%s: out of memory", shown);
            return 1;
        }
        snprintf(inner, length, "%s/%s", shown, member.name);
        int status = install_entry(image, fd, member.name, &member, inner);
        free(inner);
        /* The first failing member ends the list; members already installed stay. */
        if (status != 0) return status;
    }
}

/* A directory that already exists is reused, and entries in it that the package does not name are
   left there. */
static int install_directory(const struct mc_image* image, int dirfd, const char* name,
                             const struct mc_entry* entry, const char* shown) {
    struct stat st;
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        /* A file or link of an earlier package where this one has a
         * directory. */
        if (unlinkat(dirfd, name, 0) != 0) {
            mc_error("cannot replace %s: %s", shown, strerror(errno));
            return 1;
        }
    }
    int fd = open_directory(dirfd, name, shown, 0700);
    if (fd < 0) return 1;
    /* Writable while its members go in, whatever an earlier install left. */
    (void)fchmod(fd, 0700);
    /* Members come before the packed mode and time: a mode such as 0555 would keep an ordinary
       user from creating them, and each new entry would change the directory's time. Mode and time
       are set even after a failure, and the mask 01777 keeps the sticky bit. */
    int status = install_members(image, fd, entry->data, shown);
    (void)fchmod(fd, (mode_t)(entry->mode & 01777));
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = (time_t)entry->mtime;
    times[1].tv_nsec = 0;
    (void)futimens(fd, times);
    close(fd);
    return status;
}

static int install_entry(const struct mc_image* image, int dirfd, const char* name,
                         const struct mc_entry* entry, const char* shown) {
    /* Tested once for all three kinds, so the functions called below use entry->data without a
       test of their own. */
    if (entry->data == NULL) {
        mc_error("damaged package: %s has no data", shown);
        return 1;
    }
    switch ((mode_t)entry->mode & S_IFMT) {
        case S_IFREG:
            return install_file(dirfd, name, entry, shown);
        case S_IFLNK:
            return install_link(dirfd, name, entry, shown);
        case S_IFDIR:
            return install_directory(image, dirfd, name, entry, shown);
    }
    mc_error("damaged package: %s is neither file, link nor directory", shown);
    return 1;
}

/* One root: its name expanded, checked against the root and walked to. */
static int install_root(const struct mc_image* image, int rootfd, const char* root,
                        const struct mc_entry* entry) {
    /* A variable that is not set stays as text, so "$HOME/x" without HOME does not start with an
       absolute root and is refused below. */
    char* name = mc_expand(entry->name, MC_UNSET_KEPT);
    if (name == NULL) {
        mc_error("out of memory");
        return 1;
    }
    size_t length = strlen(root);
    const char* rest = NULL;
    /* The character after the prefix has to end a component: with the root "/opt/a", the name
       "/opt/ab/x" matches six characters but goes on with "b" and is refused. */
    if (strncmp(name, root, length) == 0 && (name[length] == '/' || name[length] == '\0')) {
        rest = name + length;
    }
    if (rest == NULL) {
        mc_error("refused: %s is not under the install root %s", name, root);
        free(name);
        return 1;
    }
    /* The components; "." and empty ones (doubled "/") are skipped. */
    char* copy = strdup(rest);
    if (copy == NULL) {
        free(name);
        mc_error("out of memory");
        return 1;
    }
    /* These point into `copy`, which strtok cuts up, so `copy` has to live until the last use.
       `name` stays whole for the messages. */
    char* components[256];
    size_t count = 0;
    int status = 0;
    for (char* part = strtok(copy, "/"); part != NULL; part = strtok(NULL, "/")) {
        if (strcmp(part, ".") == 0) continue;
        if (strcmp(part, "..") == 0) {
            mc_error("refused: %s holds \"..\"", name);
            status = 1;
            break;
        }
        if (count == sizeof components / sizeof components[0]) {
            mc_error("refused: %s is too deep", name);
            status = 1;
            break;
        }
        components[count++] = part;
    }
    int dirfd = -1;
    if (status == 0) {
        /* A duplicate, because the walk closes each directory once the next is open, and the
           caller still needs `rootfd` for the other roots. */
        dirfd = dup(rootfd);
        /* Opens all components but the last. For "/opt/a/b/c" under "/opt/a" it enters "b" and
           leaves "c" to install_entry. Writing i + 1 < count keeps a count of 0 from wrapping
           around. */
        for (size_t i = 0; dirfd >= 0 && i + 1 < count; ++i) {
            int next = open_directory(dirfd, components[i], name, 0755);
            close(dirfd);
            dirfd = next;
        }
        if (dirfd < 0) status = 1;
    }
    if (status == 0) {
        if (count == 0) {
            /* The install root itself: only a directory's members can go
             * there. */
            if (((mode_t)entry->mode & S_IFMT) != S_IFDIR) {
                mc_error("refused: %s names the install root itself", name);
                status = 1;
            } else if (entry->data == NULL) {
                mc_error("damaged package: %s has no data", name);
                status = 1;
            } else {
                /* The members go straight in, so the root's own mode and time are not set from the
                   package. */
                status = install_members(image, dirfd, entry->data, name);
            }
        } else {
            status = install_entry(image, dirfd, components[count - 1], entry, name);
        }
    }
    if (dirfd >= 0) close(dirfd);
    free(copy);
    free(name);
    return status;
}

static const char kInstalledMark[] = ".v2.vp.installed";

/* Eight words of eight hex digits fill 64 characters. Each snprintf also writes a zero after its
   digits, which the next word overwrites; the last one, at 64, becomes the newline. That makes 65
   characters of text and a final zero. */
static void fingerprint_text(const struct mc_package* package, char text[8 * 8 + 2]) {
    for (int i = 0; i < 8; ++i) snprintf(text + 8 * i, 9, "%08x", package->fingerprint[i]);
    text[64] = '\n';
    text[65] = '\0';
}

/* Whether the install root holds this very package. */
static int is_installed(int rootfd, const struct mc_package* package) {
    char expected[66];
    fingerprint_text(package, expected);
    int fd = openat(rootfd, kInstalledMark, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    /* One byte more than a mark has, so a longer file reads as 66 bytes and does not pass for a
       match. */
    char found[66];
    ssize_t n = read(fd, found, sizeof found);
    close(fd);
    return n == 65 && memcmp(found, expected, 65) == 0;
}

/* Failures are ignored: without a complete mark, is_installed says no and the next run installs
   again. */
static void mark_installed(int rootfd, const struct mc_package* package) {
    char text[66];
    fingerprint_text(package, text);
    (void)unlinkat(rootfd, kInstalledMark, 0);
    int fd =
        openat(rootfd, kInstalledMark, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)write_all(fd, (const unsigned char*)text, 65);
    close(fd);
}

/* Installs the roots in order up to the first failure; 0 means installed or already there. The old
   mark is removed before the first file changes and the new one written after the last root, so an
   install that breaks off is not taken for a complete one. FORCE_INSTALL skips the comparison. */
int mc_install(const struct mc_package* package, const char* root) {
    int force = strcmp(package->default_behavior, "FORCE_INSTALL") == 0;
    /* Opened without O_NOFOLLOW, unlike the directories below it, so the root itself may be
       reached through a link. */
    int rootfd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootfd < 0) {
        mc_error("cannot open the install root %s: %s", root, strerror(errno));
        return 1;
    }
    if (!force && is_installed(rootfd, package)) {
        close(rootfd);
        return 0;
    }
    (void)unlinkat(rootfd, kInstalledMark, 0);
    int status = 0;
    for (const unsigned char* list = package->roots; status == 0;
         list = mc_next_entry(package->image, list)) {
        struct mc_entry entry;
        mc_read_entry(package->image, list, &entry);
        if (entry.name == NULL) break;
        status = install_root(package->image, rootfd, root, &entry);
    }
    if (status == 0) mark_installed(rootfd, package);
    close(rootfd);
    return status;
}
