// The Real6 square root against the iteration written out on the public
// operations. Input: 6 bytes, the operand as it is stored; its sign bit is
// cleared (a negative operand ends the program).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "real6/real6.h"
#include "tests/support/real6_sqrt_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    Real6 a;
    std::memcpy(a.bytes, data, 6);
    a.bytes[5] &= 0x7F;
    const Real6 got = real6_sqrt(a);
    const Real6 want = real6_sqrt_reference::root(a).value;
    if (!(got == want)) {
        std::fprintf(stderr, "wrong root\n");
        std::abort();
    }
    return 0;
}
