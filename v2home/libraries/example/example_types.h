// Types shared by the models of the example library.
#ifndef EXAMPLE_TYPES_H
#define EXAMPLE_TYPES_H
typedef unsigned int example_address_t;
#endif
