// The report of a broken invariant.
#include "support/assert.h"

#include <cstdio>
#include <cstdlib>

namespace zfet {

void assertion_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "zfet: invariant broken at %s:%d: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace zfet
