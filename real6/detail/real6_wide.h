// Wide products and quotients of 40-bit significands, for multiplication and
// division. Plain integer functions, independent of Real6.
//
// Each has a portable form in 32- and 64-bit integer steps, which every
// compiler and target takes, and a fast form where the compiler offers a
// 128-bit type or the x86-64 128/64 division. Defining
// CONSOLE_RT_PORTABLE_ARITH makes the portable forms the ones used; the fast
// forms stay defined wherever they exist, so that a test can compare the two.
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(__SIZEOF_INT128__)
#define REAL6_HAVE_INT128 1
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define REAL6_HAVE_DIVQ 1
#endif

namespace real6_detail {

// ma, mb in [2^39, 2^40): floor(ma * mb / 2^32), in [2^46, 2^48). The top 48
// bits of the product of the two windows ma * 256 and mb * 256.
//
// Each split at bit 32 into a high part below 2^8 and a low part below 2^32:
// ma * mb = ah * bh * 2^64 + (ah * bl + al * bh) * 2^32 + al * bl, and only
// the last term has bits below 2^32, so
// floor(ma * mb / 2^32) = ah * bh * 2^32 + ah * bl + al * bh + floor(al * bl / 2^32).
// One 32 x 32 -> 64 multiplication and three narrower ones; no sum exceeds 2^48.
constexpr uint64_t product_top48_portable(uint64_t ma, uint64_t mb) {
    const uint32_t ah = static_cast<uint32_t>(ma >> 32);
    const uint32_t bh = static_cast<uint32_t>(mb >> 32);
    const uint32_t al = static_cast<uint32_t>(ma);
    const uint32_t bl = static_cast<uint32_t>(mb);
    return (uint64_t{ah * bh} << 32) + uint64_t{ah} * bl + uint64_t{al} * bh +
           ((uint64_t{al} * bl) >> 32);
}

// ma, mb in [2^39, 2^40): floor(ma * 2^41 / mb), in [2^40, 2^42); bit 41 is
// set exactly when ma >= mb.
//
// Long division in two 64-bit steps: ma * 2^17 (below 2^57) gives the top 18
// quotient bits and a remainder r below mb; r * 2^24 (below 2^64) the low 24.
constexpr uint64_t quotient42_portable(uint64_t ma, uint64_t mb) {
    const uint64_t n = ma << 17;
    const uint64_t high = n / mb;
    const uint64_t r = n - high * mb;
    return high << 24 | (r << 24) / mb;
}

#if defined(REAL6_HAVE_INT128)
__extension__ using uint128 = unsigned __int128;

// product_top48 on a 128-bit product.
constexpr uint64_t product_top48_int128(uint64_t ma, uint64_t mb) {
    // ma moved to the top of 64 bits and mb by 8 places: only the high word of
    // the product, ma * mb * 2^32, is needed.
    return static_cast<uint64_t>((uint128{ma << 24} * (mb << 8)) >> 64);
}

// product_top48 of ma given as its window wa = ma * 256 and mb, on a 128-bit
// product: mb moved by 24 places makes the high word ma * mb * 2^32 / 2^64.
// A window is what a Real6's bits give in two steps, its significand moved
// to bit 63 takes three.
constexpr uint64_t product_top48_of_window(uint64_t wa, uint64_t mb) {
    return static_cast<uint64_t>((uint128{wa} * (mb << 24)) >> 64);
}
#endif

#if defined(REAL6_HAVE_DIVQ)
// floor((high * 2^64 + low) / d), high below d so that the quotient fits 64
// bits: one hardware 128/64 division.
inline uint64_t divide_128_by_64(uint64_t high, uint64_t low, uint64_t d) {
    uint64_t q;
    uint64_t r;
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "rm"(d) : "cc");
    return q;
}

// quotient42 by one hardware 128/64 division instead of two 64-bit ones. The
// quotient cannot overflow the 64-bit result. The compiler evaluates the
// portable form.
constexpr uint64_t quotient42_divq(uint64_t ma, uint64_t mb) {
    if (std::is_constant_evaluated()) return quotient42_portable(ma, mb);
    return divide_128_by_64(ma >> 23, ma << 41, mb);
}
#endif

constexpr uint64_t product_top48(uint64_t ma, uint64_t mb) {
#if defined(REAL6_HAVE_INT128) && !defined(CONSOLE_RT_PORTABLE_ARITH)
    return product_top48_int128(ma, mb);
#else
    return product_top48_portable(ma, mb);
#endif
}

constexpr uint64_t quotient42(uint64_t ma, uint64_t mb) {
#if defined(REAL6_HAVE_DIVQ) && !defined(CONSOLE_RT_PORTABLE_ARITH)
    return quotient42_divq(ma, mb);
#else
    return quotient42_portable(ma, mb);
#endif
}

} // namespace real6_detail
