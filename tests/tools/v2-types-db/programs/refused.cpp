// A small program whose builds the types-database tool refuses to import:
// as a 64-bit program and with DWARF 5 debug information.
struct Refused {
    int value;
};

Refused gRefused;

int main() { return gRefused.value; }
