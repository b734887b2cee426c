// Wide products and quotients of 40-bit significands, for multiplication and
// division. Plain integer functions, independent of Real6.
#pragma once

#include <cstdint>
#include <type_traits>

namespace real6_detail {

__extension__ using uint128 = unsigned __int128;

// ma, mb in [2^39, 2^40): floor(ma * mb / 2^32), in [2^46, 2^48). The top 48
// bits of the product of the two windows ma * 256 and mb * 256.
constexpr uint64_t product_top48(uint64_t ma, uint64_t mb) {
    // Both moved to the top of 64 bits: only the high word of the product is
    // needed, and it holds floor(ma * mb / 2^16).
    return static_cast<uint64_t>((uint128{ma << 24} * (mb << 24)) >> 64) >> 16;
}

// ma, mb in [2^39, 2^40): floor(ma * 2^41 / mb), in [2^40, 2^42); bit 41 is
// set exactly when ma >= mb. The dividend has 81 bits, the quotient fits 64.
constexpr uint64_t quotient42(uint64_t ma, uint64_t mb) {
#if defined(__x86_64__)
    // One hardware 128/64 division instead of the general 128-bit division
    // routine. The quotient cannot overflow the 64-bit result.
    if (!std::is_constant_evaluated()) {
        uint64_t q;
        uint64_t r;
        asm("divq %4" : "=a"(q), "=d"(r) : "a"(ma << 41), "d"(ma >> 23), "rm"(mb) : "cc");
        return q;
    }
#endif
    return static_cast<uint64_t>((uint128{ma} << 41) / mb);
}

} // namespace real6_detail
