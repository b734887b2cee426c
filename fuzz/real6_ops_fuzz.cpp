// The four Real6 operations against the exact reference of the unit tests.
// Input: 12 bytes, the two operands as they are stored; every operation is
// checked on them (division only with a nonzero divisor).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "real6/real6.h"
#include "tests/support/real6_exact.h"

using namespace real6_exact;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    Real6 a, b;
    std::memcpy(a.bytes, data, 6);
    std::memcpy(b.bytes, data + 6, 6);
    for (Op op : {Op::add, Op::sub, Op::mul, Op::div}) {
        if (op == Op::div && b.bytes[0] == 0) continue;
        const Real6Result got = run(op, a, b);
        if (judge(op, a, b, got) == Verdict::wrong) {
            std::fprintf(stderr, "wrong result for %s\n", op_names[static_cast<int>(op)]);
            std::abort();
        }
    }
    return 0;
}
