// The 64-bit division helpers that the compiler calls for 32-bit x86. The
// packaged ones are 32-bit code, which runs wrongly in 16-bit mode, so these
// are built with the rest of the program.
//
// Long division, one quotient bit per step, after lining the divisor up with
// the dividend's top bit. A zero divisor divides by zero in hardware, so the
// divide-error trap fires as it would for a 32-bit division; that division is
// in assembly, as the compiler may take a division by zero in C++ for one that
// never happens and fold it into a made-up quotient.
#include <cstdint>

namespace {

// A 32-bit division by zero: the divide-error trap fires here.
uint32_t divide_error() {
    uint32_t quotient = 1;
    uint32_t high = 0;
    asm volatile("divl %2" : "+a"(quotient), "+d"(high) : "c"(uint32_t{0}));
    return quotient;
}

uint64_t divide(uint64_t n, uint64_t d, uint64_t& rem) {
    if (d == 0) {
        rem = 0;
        return divide_error();
    }
    if (n < d) {
        rem = n;
        return 0;
    }
    int shift = __builtin_clzll(d) - __builtin_clzll(n);
    d <<= shift;
    uint64_t q = 0;
    for (int i = 0; i <= shift; ++i) {
        q <<= 1;
        if (n >= d) {
            n -= d;
            q |= 1;
        }
        d >>= 1;
    }
    rem = n;
    return q;
}

uint64_t magnitude(int64_t v) {
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

} // namespace

extern "C" {

uint64_t __udivdi3(uint64_t n, uint64_t d) {
    uint64_t r;
    return divide(n, d, r);
}

uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t r;
    divide(n, d, r);
    return r;
}

// Quotients truncate toward zero; a remainder takes the dividend's sign. The
// one quotient that does not fit, INT64_MIN / -1, traps as the 64-bit
// hardware division does, for the remainder too.
int64_t __divdi3(int64_t n, int64_t d) {
    if (n == INT64_MIN && d == -1) return divide_error();
    uint64_t r;
    uint64_t q = divide(magnitude(n), magnitude(d), r);
    return static_cast<int64_t>((n < 0) != (d < 0) ? 0 - q : q);
}

int64_t __moddi3(int64_t n, int64_t d) {
    if (n == INT64_MIN && d == -1) return divide_error();
    uint64_t r;
    divide(magnitude(n), magnitude(d), r);
    return static_cast<int64_t>(n < 0 ? 0 - r : r);
}
}
