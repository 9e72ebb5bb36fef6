/* The entry of a package: the image is the package data the package linker
 * assembled beside this library, found by its global symbol, in the section
 * "minitar_package" that the linker brackets with __start_ and __stop_
 * symbols (v2home/bin/telva_link_assembly_input). Kept in an object of its
 * own, so that a program with a main of its own can link the rest of the
 * library. */
#include <stdint.h>

#include "minitar_client.h"

extern const unsigned char _jyx_telva___MINITAR_DATA__root[];
extern const unsigned char __start_minitar_package[];
extern const unsigned char __stop_minitar_package[];

int main(int argc, char** argv) {
    struct mc_image image = {__start_minitar_package,
                             (uint64_t)(__stop_minitar_package - __start_minitar_package),
                             (uint64_t)(uintptr_t)__start_minitar_package, sizeof(void*)};
    return mc_main(&image, (uint64_t)(_jyx_telva___MINITAR_DATA__root - __start_minitar_package),
                   argc, argv);
}
