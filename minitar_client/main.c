/* The entry of a package: the image is the package data the package linker
 * assembled beside this library, found by its global symbol. Kept in an
 * object of its own, so that a program with a main of its own can link the
 * rest of the library. */
#include "minitar_client.h"

extern const unsigned char _jyx_telva___MINITAR_DATA__root[];

int main(int argc, char** argv) { return mc_main(_jyx_telva___MINITAR_DATA__root, argc, argv); }
