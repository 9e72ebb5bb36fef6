// A helper of the build-rules test's project; it lands in the archive.
#include "counter.h"

int count_to(int n) {
    int sum = 0;
    for (int i = 1; i <= n; ++i) sum += i;
    return sum;
}
