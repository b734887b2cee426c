// A Real6 as one 48-bit integer, its fields, and the one pack that every
// rounding operation ends in. Included through real6/real6.h, after Real6 is
// defined.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "real6/detail/real6_window.h"

namespace real6_detail {

// The bits of a Real6: bytes 0 to 5 as a little-endian integer below 2^48, so
// the exponent byte is bits 0-7, the stored significand bits 8-46 and the sign
// bit 47. On a little-endian target, outside constant evaluation, the record
// is read as a 4-byte and a 2-byte word, and real6_of_bits writes it so: a
// record in registers then goes from one operation to the next as two pieces
// of one word. Built byte by byte, as everywhere else, g++ takes a result in
// registers apart into six bytes and puts them together again for the next
// operation, and stores a record byte by byte (a dependent addition about a
// tenth slower, a root stored to an array a fifth).
constexpr uint64_t bits_of(Real6 x) {
    if constexpr (std::endian::native == std::endian::little) {
        if (!std::is_constant_evaluated()) {
            uint32_t lo;
            uint16_t hi;
            std::memcpy(&lo, x.bytes, 4);
            std::memcpy(&hi, x.bytes + 4, 2);
            return lo | uint64_t{hi} << 32;
        }
    }
    const uint32_t low = uint32_t{x.bytes[0]} | uint32_t{x.bytes[1]} << 8 |
                         uint32_t{x.bytes[2]} << 16 | uint32_t{x.bytes[3]} << 24;
    const uint32_t high = uint32_t{x.bytes[4]} | uint32_t{x.bytes[5]} << 8;
    return low | uint64_t{high} << 32;
}

constexpr Real6 real6_of_bits(uint64_t bits) {
    Real6 x{};
    if constexpr (std::endian::native == std::endian::little) {
        if (!std::is_constant_evaluated()) {
            const uint32_t lo = static_cast<uint32_t>(bits);
            const uint16_t hi = static_cast<uint16_t>(bits >> 32);
            std::memcpy(x.bytes, &lo, 4);
            std::memcpy(x.bytes + 4, &hi, 2);
            return x;
        }
    }
    for (int i = 0; i < 6; ++i)
        x.bytes[i] = static_cast<uint8_t>(bits >> 8 * i);
    return x;
}

// What the internal operations return: the bits of the result, and above them
// bit 48 for overflow. Each public operation turns it into its result once, at
// its end (several returns of a six-byte record cost more than one).
using Outcome = uint64_t;
inline constexpr Outcome overflow_outcome = uint64_t{1} << 48;

// The public result of an outcome. On a little-endian target the word's bytes
// 0 to 5 are the value and byte 6 the overflow flag, 0 or 1, so the word is the
// record, and it is copied as one, in the portable build too (made byte by
// byte, the record costs a quarter of an addition's time in a loop over an
// array); elsewhere the record is made field by field, which the big-endian
// cross target's tests run.
constexpr Real6Result result_of(Outcome o) {
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(sizeof(Real6Result) == sizeof(Outcome) &&
                      offsetof(Real6Result, overflow) == 6);
        if (std::is_constant_evaluated()) return std::bit_cast<Real6Result>(o);
        // g++ 12 stores a bit_cast record to the stack at every copy on its
        // way to the caller, long after the last reader; a copied word it
        // keeps in a register.
        Real6Result r;
        std::memcpy(&r, &o, sizeof r);
        return r;
    }
    return {real6_of_bits(o), (o & overflow_outcome) != 0};
}

inline constexpr uint64_t sign_mask = uint64_t{1} << 47;
inline constexpr uint64_t implied_bit = uint64_t{1} << 39;

constexpr int32_t exponent_of(uint64_t bits) {
    return static_cast<int32_t>(bits & 0xFF);
}
// The exponent byte as an Exponent, for the operations' exponent arithmetic.
constexpr Exponent exponent_word_of(uint64_t bits) {
    return static_cast<Exponent>(bits & 0xFF);
}
constexpr int32_t exponent_of(Real6 x) {
    return x.bytes[0];
}
constexpr bool is_negative(Real6 x) {
    return (x.bytes[5] & 0x80) != 0;
}

// The 40-bit significand with its implied bit 39 set, whatever the exponent byte.
constexpr uint64_t significand_of(uint64_t bits) {
    return bits >> 8 | implied_bit;
}

// The window M * 256 of a nonzero Real6's bits (its guard byte 0).
constexpr uint64_t window_of(uint64_t bits) {
    return (bits & stored_bits) | window_top;
}

// sign 0 or sign_mask, e in [1, 255], m in [2^39, 2^40): the bits of that Real6.
constexpr uint64_t pack(uint64_t sign, Exponent e, uint64_t m) {
    return sign | (m << 8 & stored_bits) | static_cast<uint64_t>(e);
}

// A rounded window r at exponent r.e: the bits of that Real6, which is zero
// below exponent byte 1 (never an error) and overflow at 256 and above.
constexpr Outcome pack_window(uint64_t sign, Window r) {
    if (static_cast<std::uintptr_t>(r.e - 1) >= 255) return r.e <= 0 ? 0 : overflow_outcome;
    return pack(sign, r.e, r.w >> 8);
}

// n normalised (n.w at exponent n.e): rounded and packed.
constexpr Outcome round_pack(uint64_t sign, Window n) {
    return pack_window(sign, round_window(n.w, n.e));
}

// w in [1, 2^49) at exponent e: normalised, then round_pack. (A sum that
// needs an exponent below 1 never rounds up into exponent byte 1, so testing
// the exponent after rounding serves addition too.)
constexpr Outcome normalise_round_pack(uint64_t sign, Exponent e, uint64_t w) {
    return round_pack(sign, normalise(w, e));
}

} // namespace real6_detail
