/* Reading the memory image of a package (layout: MinitarStream.h), and
 * checking it whole before anything of it is used.
 *
 * The image's pointers are addresses: of the image as it is linked
 * (image->address is that of its first byte), so that an image checked here
 * may lie anywhere in memory (the fuzz target reads images from a buffer).
 * A pointer slot is image->width bytes (4 on i386, 8 on x86-64); every value
 * is little-endian. Nothing is aligned: values are read byte by byte.
 *
 * The check (mc_read_package) walks everything the program reads later: the
 * package array, every root and every member of every packed directory, the
 * environment list and the four strings. Every pointer must name a byte of
 * the image, every array and string must end inside it, and a regular
 * file's data must lie wholly inside it. The writer puts each entry's name
 * before its data, and a directory's members (with everything they hold)
 * before the directory's own list, so that the entries of a list and all
 * they hold lie one after the other, in order, before the list itself: the
 * check demands that order. No byte is then walked twice, however the
 * pointers were damaged (lists that shared their members, or held
 * themselves, would make the walk repeat itself without end). Directories
 * nest at most MC_MOST_DEPTH deep. */
#include <stdlib.h>
#include <string.h>

#include "minitar_client.h"

/* No offset: a pointer that names no byte of the image. */
#define NONE UINT64_MAX

static uint64_t load(const unsigned char* at, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = width; i > 0; --i) value = value << 8 | at[i - 1];
    return value;
}

/* The bytes of a list's terminator (6 null 64-bit values on both widths),
 * of one file element and of a whole package array. */
#define TERMINATOR_SIZE 48
static uint64_t entry_size(const struct mc_image* image) { return 2 * (uint64_t)image->width + 32; }
static uint64_t package_size(const struct mc_image* image) {
    return 14 * (uint64_t)image->width + 8;
}

/* The offset the pointer `value` names; NONE when it names no byte of the
 * image (null included). */
static uint64_t offset_of(const struct mc_image* image, uint64_t value) {
    if (value < image->address || value - image->address >= image->size) return NONE;
    return value - image->address;
}

/* Where the pointer `value` leads in memory; NULL when nowhere in the
 * image. */
static const unsigned char* pointer_of(const struct mc_image* image, uint64_t value) {
    uint64_t offset = offset_of(image, value);
    return offset == NONE ? NULL : image->bytes + offset;
}

/* The offset after the 0 that ends the text at `offset`, when that 0 lies
 * before `limit`; NONE otherwise. */
static uint64_t text_end(const struct mc_image* image, uint64_t offset, uint64_t limit) {
    if (offset == NONE || offset >= limit) return NONE;
    const unsigned char* zero = memchr(image->bytes + offset, 0, (size_t)(limit - offset));
    return zero == NULL ? NONE : (uint64_t)(zero - image->bytes) + 1;
}

/* "PARENT/NAME" (or NAME at the top) for messages; NULL when memory runs
 * out. */
static char* path_of(const char* parent, const char* name) {
    size_t length = (parent != NULL ? strlen(parent) + 1 : 0) + strlen(name) + 1;
    char* path = malloc(length);
    if (path == NULL) return NULL;
    if (parent != NULL) {
        strcpy(path, parent);
        strcat(path, "/");
        strcat(path, name);
    } else {
        strcpy(path, name);
    }
    return path;
}

/* Checks the file list at `list` (shown as `shown`: a directory's path,
 * NULL for the roots), whose entries and all they hold lie in order in
 * [lower, list). Returns the offset after its terminator, or NONE after a
 * message. */
static uint64_t check_list(const struct mc_image* image, uint64_t list, uint64_t lower,
                           unsigned depth, const char* shown) {
    const char* what = shown != NULL ? shown : "the roots";
    if (depth > MC_MOST_DEPTH) {
        mc_error("damaged package: %s lies more than %d directories deep", what, MC_MOST_DEPTH);
        return NONE;
    }
    const uint64_t size = entry_size(image);
    uint64_t cursor = lower;
    for (uint64_t at = list;; at += size) {
        /* An element, or the terminator (6 null 64-bit values). */
        if (at > image->size || image->size - at < TERMINATOR_SIZE) {
            mc_error("damaged package: the list of %s runs past the end of the package", what);
            return NONE;
        }
        const unsigned char* element = image->bytes + at;
        uint64_t name_value = load(element, image->width);
        if (name_value == 0) return at + TERMINATOR_SIZE;
        uint64_t name = offset_of(image, name_value);
        uint64_t name_end = name != NONE && name >= cursor ? text_end(image, name, list) : NONE;
        if (name_end == NONE) {
            mc_error("damaged package: an entry of %s has no name inside the package", what);
            return NONE;
        }
        char* path = path_of(shown, (const char*)image->bytes + name);
        if (path == NULL) {
            mc_error("out of memory");
            return NONE;
        }
        uint64_t data = offset_of(image, load(element + image->width, image->width));
        int64_t file_size = (int64_t)load(element + 2 * image->width, 8);
        uint64_t compressed = load(element + 2 * image->width + 8, 8);
        uint64_t type = load(element + 2 * image->width + 24, 8) & 0170000;
        /* A message naming the entry. */
        const char* problem = NULL;
        if (data == NONE) {
            problem = "damaged package: %s: its data lies outside the package";
        } else if (data < name_end || data >= list) {
            problem =
                "damaged package: %s: its data is out of place (not after its name and "
                "before its list)";
        } else if (type == 0100000) { /* a regular file */
            if (file_size < 0)
                problem = "damaged package: %s: its size is negative";
            else if (compressed > list - data)
                problem = "damaged package: %s: its data runs past the end of the package";
            else
                cursor = data + compressed;
        } else if (type == 0120000) { /* a symbolic link */
            cursor = text_end(image, data, list);
            if (cursor == NONE)
                problem = "damaged package: %s: its link text runs past the end of the package";
        } else if (type == 0040000) { /* a directory: its members, then its list */
            cursor = check_list(image, data, name_end, depth + 1, path);
            if (cursor != NONE && cursor > list)
                problem = "damaged package: %s: its members lie after it";
        } else {
            problem = "damaged package: %s is neither file, link nor directory";
        }
        if (problem != NULL) mc_error(problem, path);
        free(path);
        if (problem != NULL || cursor == NONE) return NONE;
    }
}

/* Checks the environment list at `list`. 0, or 1 after a message. */
static int check_environment(const struct mc_image* image, uint64_t list) {
    const uint64_t pair = 2 * (uint64_t)image->width;
    for (uint64_t at = list;; at += pair) {
        if (at > image->size || image->size - at < pair) {
            mc_error("damaged package: its environment list runs past the end of the package");
            return 1;
        }
        uint64_t key_value = load(image->bytes + at, image->width);
        if (key_value == 0) return 0;
        uint64_t key = offset_of(image, key_value);
        uint64_t value = offset_of(image, load(image->bytes + at + image->width, image->width));
        if (text_end(image, key, image->size) == NONE ||
            text_end(image, value, image->size) == NONE) {
            mc_error("damaged package: an environment setting is no text inside the package");
            return 1;
        }
    }
}

int mc_read_package(const struct mc_image* image, uint64_t root, struct mc_package* package) {
    memset(package, 0, sizeof *package);
    package->image = image;
    if (image->width != 4 && image->width != 8) {
        mc_error("damaged package: pointers of %u bytes", image->width);
        return 1;
    }
    if (root > image->size || image->size - root < package_size(image)) {
        mc_error("damaged package: its package array lies outside its data");
        return 1;
    }
    const unsigned char* p = image->bytes + root;
    uint64_t slots[6];
    for (int i = 0; i < 6; ++i)
        slots[i] = offset_of(image, load(p + i * image->width, image->width));
    static const char* const kStrings[4] = {"working directory", "program", "command line",
                                            "default behaviour"};
    for (int i = 0; i < 4; ++i) {
        if (text_end(image, slots[2 + i], image->size) == NONE) {
            mc_error("damaged package: its %s is no text inside the package", kStrings[i]);
            return 1;
        }
    }
    if (slots[1] == NONE || check_environment(image, slots[1]) != 0) {
        if (slots[1] == NONE) mc_error("damaged package: its environment list is missing");
        return 1;
    }
    if (slots[0] == NONE) {
        mc_error("damaged package: its list of roots is missing");
        return 1;
    }
    if (check_list(image, slots[0], 0, 0, NULL) == NONE) return 1;
    package->roots = image->bytes + slots[0];
    package->environment = image->bytes + slots[1];
    package->working_directory = (const char*)image->bytes + slots[2];
    package->executable = (const char*)image->bytes + slots[3];
    package->command_line = (const char*)image->bytes + slots[4];
    package->default_behavior = (const char*)image->bytes + slots[5];
    /* A slot each; on x86-64 the word sign-extended: its low half. */
    for (int i = 0; i < 8; ++i)
        package->fingerprint[i] = (uint32_t)load(p + (6 + i) * image->width, 4);
    return 0;
}

void mc_read_entry(const struct mc_image* image, const unsigned char* list,
                   struct mc_entry* entry) {
    entry->name = (const char*)pointer_of(image, load(list, image->width));
    entry->data = pointer_of(image, load(list + image->width, image->width));
    entry->size = (int64_t)load(list + 2 * image->width, 8);
    entry->compressed_size = load(list + 2 * image->width + 8, 8);
    entry->mtime = (int64_t)load(list + 2 * image->width + 16, 8);
    entry->mode = (int64_t)load(list + 2 * image->width + 24, 8);
}

const unsigned char* mc_next_entry(const struct mc_image* image, const unsigned char* list) {
    return list + entry_size(image);
}

void mc_read_pair(const struct mc_image* image, const unsigned char* list, const char** key,
                  const char** value) {
    *key = (const char*)pointer_of(image, load(list, image->width));
    *value = (const char*)pointer_of(image, load(list + image->width, image->width));
}

const unsigned char* mc_next_pair(const struct mc_image* image, const unsigned char* list) {
    return list + 2 * image->width;
}
