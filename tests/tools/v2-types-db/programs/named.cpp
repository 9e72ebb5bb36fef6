// A small program built twice, once given its absolute source name and once
// a relative one, whose imports must name the same files.
#include "named.h"

Named gNamed;

int main() { return gNamed.value; }
