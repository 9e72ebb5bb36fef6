// A class declared in a header of its own, so that the import names an
// included file as well as the unit's own.
struct Named {
    int value;
};
