// A program with a function sc_main of its own and no SystemC: the
// debugger stops it there as it stops a SystemC program, but nothing of
// SystemC or of the run-time library is in it.
#include <cstdio>

int sc_main(int, char*[]) {
    std::puts("own_sc_main: no SystemC here");
    return 0;
}

int main(int argc, char* argv[]) { return sc_main(argc, argv); }
