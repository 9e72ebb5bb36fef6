/* The client's messages (minitar_client.h): below every other file of the
 * client, which all call down to it. */
#include <stdarg.h>
#include <stdio.h>

#include "minitar_client.h"

const char* mc_program = "package";

void mc_error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    fprintf(stderr, "%s: ", mc_program);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
}
