// The helper's declaration, found through an include directory whose name
// holds a blank.
#ifndef COUNTER_H
#define COUNTER_H

int count_to(int n);

#endif
