/* Reading the memory image of a package (layout: MinitarStream.h). A slot is
 * a pointer: 4 bytes on i386, 8 on x86-64; the 64-bit values of a file
 * element are little-endian on both. */
#include <string.h>

#include "minitar_client.h"

#define SLOT sizeof(void*)

static const void* read_pointer(const unsigned char* at) {
    const void* value;
    memcpy(&value, at, sizeof value);
    return value;
}

static uint64_t read_u64(const unsigned char* at) {
    uint64_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

void mc_read_package(const void* image, struct mc_package* package) {
    const unsigned char* p = image;
    package->roots = read_pointer(p);
    package->environment = read_pointer(p + SLOT);
    package->working_directory = read_pointer(p + 2 * SLOT);
    package->executable = read_pointer(p + 3 * SLOT);
    package->command_line = read_pointer(p + 4 * SLOT);
    package->default_behavior = read_pointer(p + 5 * SLOT);
    for (int i = 0; i < 8; ++i) {
        /* A slot each; on x86-64 the word sign-extended: its low half. */
        uint32_t word;
        memcpy(&word, p + (6 + i) * SLOT, sizeof word);
        package->fingerprint[i] = word;
    }
}

void mc_read_entry(const unsigned char* list, struct mc_entry* entry) {
    entry->name = read_pointer(list);
    entry->data = read_pointer(list + SLOT);
    entry->size = (int64_t)read_u64(list + 2 * SLOT);
    entry->compressed_size = read_u64(list + 2 * SLOT + 8);
    entry->mtime = (int64_t)read_u64(list + 2 * SLOT + 16);
    entry->mode = (int64_t)read_u64(list + 2 * SLOT + 24);
}

const unsigned char* mc_next_entry(const unsigned char* list) { return list + 2 * SLOT + 32; }

void mc_read_pair(const unsigned char* list, const char** key, const char** value) {
    *key = read_pointer(list);
    *value = read_pointer(list + SLOT);
}

const unsigned char* mc_next_pair(const unsigned char* list) { return list + 2 * SLOT; }
