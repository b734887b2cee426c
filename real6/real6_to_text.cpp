// Real6 to decimal text. A Real6 is M * 2^q exactly (M below 2^40, q from -167
// to 87), so x * 10^s is M * 10^s * 2^q: the digits come from one exact
// product in a multi-word integer, shifted by q, and the bits shifted out
// decide the rounding. The floating form tries its candidates through the
// same steps as real6_from_text, or decides them on bounds where that reading
// rounds only once.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "real6/detail/real6_wide.h"
#include "real6/real6_text.h"

namespace {

using namespace real6_detail;

// An unsigned integer of `n` 32-bit limbs, least significant first. M * 10^64
// * 2^87 has fewer than 341 bits.
constexpr int limb_max = 11;
struct Wide {
    uint32_t limb[limb_max];
    int n;
};

constexpr uint32_t pow10_u32[10] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};

Wide wide_of(uint64_t v) {
    Wide a{};
    a.limb[0] = static_cast<uint32_t>(v);
    a.limb[1] = static_cast<uint32_t>(v >> 32);
    a.n = a.limb[1] != 0 ? 2 : (a.limb[0] != 0 ? 1 : 0);
    return a;
}

void mul_small(Wide& a, uint32_t m) {
    uint64_t carry = 0;
    for (int i = 0; i < a.n; ++i) {
        const uint64_t p = uint64_t{a.limb[i]} * m + carry;
        a.limb[i] = static_cast<uint32_t>(p);
        carry = p >> 32;
    }
    if (carry != 0) a.limb[a.n++] = static_cast<uint32_t>(carry);
}

void mul_pow10(Wide& a, int s) {
    for (; s >= 9; s -= 9)
        mul_small(a, pow10_u32[9]);
    if (s > 0) mul_small(a, pow10_u32[s]);
}

// a / d for d in [1, 10^9], the quotient in a; returns the remainder.
uint32_t div_small(Wide& a, uint32_t d) {
    uint64_t r = 0;
    for (int i = a.n - 1; i >= 0; --i) {
        const uint64_t v = r << 32 | a.limb[i];
        a.limb[i] = static_cast<uint32_t>(v / d);
        r = v % d;
    }
    while (a.n > 0 && a.limb[a.n - 1] == 0)
        --a.n;
    return static_cast<uint32_t>(r);
}

void shift_left(Wide& a, int k) {
    if (a.n == 0) return;
    const int words = k / 32;
    const int bits = k % 32;
    const int n = a.n;
    a.limb[n + words] = 0;
    for (int i = n - 1; i >= 0; --i) {
        const uint64_t v = uint64_t{a.limb[i]} << bits;
        a.limb[i + words + 1] |= static_cast<uint32_t>(v >> 32);
        a.limb[i + words] = static_cast<uint32_t>(v);
    }
    for (int i = 0; i < words; ++i)
        a.limb[i] = 0;
    a.n = n + words + 1;
    while (a.n > 0 && a.limb[a.n - 1] == 0)
        --a.n;
}

bool bit_at(const Wide& a, int k) {
    return k / 32 < a.n && (a.limb[k / 32] >> (k % 32) & 1) != 0;
}

bool any_below(const Wide& a, int k) {
    int i = 0;
    for (; i < k / 32 && i < a.n; ++i)
        if (a.limb[i] != 0) return true;
    return i < a.n && (a.limb[i] & ((uint32_t{1} << (k % 32)) - 1)) != 0;
}

// What a right shift dropped: the first bit below the point, and whether any
// bit under it was set.
struct Dropped {
    bool half;
    bool sticky;
};

Dropped shift_right(Wide& a, int k) {
    const Dropped d{k > 0 && bit_at(a, k - 1), k > 1 && any_below(a, k - 1)};
    const int words = k / 32;
    const int bits = k % 32;
    int n = 0;
    for (int i = words; i < a.n; ++i) {
        uint64_t v = a.limb[i] >> bits;
        if (bits != 0 && i + 1 < a.n) v |= uint64_t{a.limb[i + 1]} << (32 - bits);
        a.limb[n++] = static_cast<uint32_t>(v);
    }
    a.n = n;
    while (a.n > 0 && a.limb[a.n - 1] == 0)
        --a.n;
    return d;
}

// x = M * 2^q for a nonzero x.
struct Exact {
    uint64_t m;
    int32_t q;
};
Exact exact_of(uint64_t bits) {
    return {significand_of(bits), exponent_of(bits) - 168};
}

// M * 10^s * 2^q for s >= 0, its fraction dropped into `dropped`.
Wide scaled(Exact x, int s, Dropped& dropped) {
    Wide a = wide_of(x.m);
    mul_pow10(a, s);
    dropped = {false, false};
    if (x.q >= 0) {
        shift_left(a, x.q);
    } else {
        dropped = shift_right(a, -x.q);
    }
    return a;
}

void increment(Wide& a) {
    for (int i = 0; i < a.n; ++i)
        if (++a.limb[i] != 0) return;
    a.limb[a.n++] = 1;
}

// The decimal digits of a, at least `min_digits` of them (zeros in front),
// written to end just before `end`; returns their count.
int put_digits(Wide a, uint8_t* end, int min_digits) {
    int count = 0;
    while (a.n > 0) {
        uint32_t chunk = div_small(a, pow10_u32[9]);
        for (int i = 0; i < 9 && (a.n > 0 || chunk != 0); ++i) {
            *--end = static_cast<uint8_t>('0' + chunk % 10);
            chunk /= 10;
            ++count;
        }
    }
    for (; count < min_digits; ++count)
        *--end = '0';
    return count;
}

uint16_t copy_out(const uint8_t* from, const uint8_t* to, uint8_t* out) {
    uint16_t n = 0;
    while (from != to)
        out[n++] = *from++;
    return n;
}

uint16_t fixed_text(uint64_t bits, int d, uint8_t* out) {
    uint16_t n = 0;
    if (bits & sign_mask) out[n++] = '-';
    Wide r{};
    if (exponent_of(bits) != 0) {
        Dropped dropped;
        r = scaled(exact_of(bits), d, dropped);
        if (dropped.half && (dropped.sticky || (r.n > 0 && (r.limb[0] & 1) != 0))) increment(r);
    }
    uint8_t digits[real6_text_max];
    uint8_t* const end = digits + real6_text_max;
    const int count = put_digits(r, end, d + 1);
    const uint8_t* p = end - count;
    n += copy_out(p, end - d, out + n);
    if (d > 0) {
        out[n++] = '.';
        n += copy_out(end - d, end, out + n);
    }
    return n;
}

// base^k for k from 0 to N - 1.
template <int N>
struct PowersU64 {
    uint64_t p[N];
};
template <int N>
constexpr PowersU64<N> powers_u64(uint64_t base) {
    PowersU64<N> t{};
    t.p[0] = 1;
    for (int i = 1; i < N; ++i)
        t.p[i] = t.p[i - 1] * base;
    return t;
}
constexpr PowersU64<20> pow10_u64 = powers_u64<20>(10);
constexpr uint64_t ten18 = pow10_u64.p[18];

#if defined(REAL6_HAVE_INT128) && !defined(CONSOLE_RT_PORTABLE_ARITH)
// 5^k for k from 0 to 21: 10^-s for the largest x (below 10^39) is 10^21.
constexpr PowersU64<22> pow5_u64 = powers_u64<22>(5);

// 10^s for s from 0 to 56 (below 2^187) in three 64-bit words, least
// significant first.
constexpr int pow10_wide_limit = 56;
struct Pow10Wide {
    uint64_t w[pow10_wide_limit + 1][3];
};
constexpr Pow10Wide make_pow10_wide() {
    Pow10Wide t{};
    t.w[0][0] = 1;
    for (int s = 1; s <= pow10_wide_limit; ++s) {
        uint128 carry = 0;
        for (int i = 0; i < 3; ++i) {
            const uint128 v = uint128{t.w[s - 1][i]} * 10 + carry;
            t.w[s][i] = static_cast<uint64_t>(v);
            carry = v >> 64;
        }
    }
    return t;
}
constexpr Pow10Wide pow10_wide = make_pow10_wide();
#endif

// floor(|x| * 10^(17 - e)) for e = floor(log10 |x|) or one below it, which is
// below 10^19, and whether the floor dropped anything.
struct Leading {
    uint64_t t;
    bool sticky;
};
Leading leading(Exact x, int s) {
    // An integer x below 10^19 / 10^s: M * 10^s * 2^q, exact in 64 bits.
    if (s >= 0 && x.q >= 0) return {x.m * pow10_u64.p[s] << x.q, false};
#if defined(REAL6_HAVE_INT128) && !defined(CONSOLE_RT_PORTABLE_ARITH)
    // The same in four 64-bit words: M * 10^s below 2^227, shifted right by
    // -q (at most 167).
    if (s >= 0 && x.q < 0) {
        const uint64_t* w = pow10_wide.w[s];
        uint64_t p[5];
        uint128 v = uint128{x.m} * w[0];
        p[0] = static_cast<uint64_t>(v);
        v = uint128{x.m} * w[1] + (v >> 64);
        p[1] = static_cast<uint64_t>(v);
        v = uint128{x.m} * w[2] + (v >> 64);
        p[2] = static_cast<uint64_t>(v);
        p[3] = static_cast<uint64_t>(v >> 64);
        p[4] = 0;
        const int k = -x.q;
        const int word = k / 64;
        const int bit = k % 64;
        uint64_t t = p[word] >> bit;
        bool sticky = bit != 0 && (p[word] & ((uint64_t{1} << bit) - 1)) != 0;
        if (bit != 0) t |= p[word + 1] << (64 - bit);
        for (int i = 0; i < word; ++i)
            sticky |= p[i] != 0;
        return {t, sticky};
    }
    // |x| >= 10^18, so q > 0, and -s, below 0.302 q - 4, is below q: |x| / 10^-s
    // is M * 2^(q + s) / 5^-s, whose floor, below 10^19, and remainder come from
    // one division of a 128-bit integer.
    if (s < 0) {
        const uint64_t five = pow5_u64.p[-s];
        const uint128 n = uint128{x.m} << (x.q + s);
        const uint64_t t = static_cast<uint64_t>(n / five);
        return {t, uint128{t} * five != n};
    }
#endif
    Wide a;
    bool sticky = false;
    if (s >= 0) {
        Dropped dropped;
        a = scaled(x, s, dropped);
        sticky = dropped.half || dropped.sticky;
    } else {
        // |x| >= 10^18, so q > 0: M * 2^q divided by 10^-s.
        a = wide_of(x.m);
        shift_left(a, x.q);
        for (s = -s; s > 0; s -= 9)
            sticky |= div_small(a, pow10_u32[s < 9 ? s : 9]) != 0;
    }
    const uint64_t t =
        a.n == 0 ? 0 : (a.n == 1 ? a.limb[0] : uint64_t{a.limb[1]} << 32 | a.limb[0]);
    return {t, sticky};
}

#if defined(REAL6_HAVE_INT128) && !defined(CONSOLE_RT_PORTABLE_ARITH)
// Whether div_bits(a, b) is x, for a, b and x positive and x no power of two,
// without dividing. div_bits takes Q = floor(ma * 2^41 / mb), in [2^40, 2^42),
// of the significands, at exponent e = ea - eb + 129 when Q >= 2^41 and at e - 1
// (Q doubled) below, and rounds off the two or one bits under the significand,
// half up. A carry out of the top gives a power of two, so for any other x,
// with significand mx, the Q that give it are 4 mx - 2 to 4 mx + 1 at e and
// 2 mx - 1 to 2 mx at e - 1. Q is in [lo, hi] exactly when lo * mb <= ma * 2^41
// < (hi + 1) * mb.
bool quotient_is(uint64_t a, uint64_t b, uint64_t x) {
    const uint64_t mx = significand_of(x);
    const int32_t d = exponent_of(x) - (exponent_of(a) - exponent_of(b) + 129);
    uint64_t lo = 4 * mx - 2;
    uint64_t hi = 4 * mx + 1;
    if (d == -1) {
        lo = 2 * mx - 1;
        hi = 2 * mx;
    } else if (d != 0) {
        return false;
    }
    const uint64_t mb = significand_of(b);
    const uint128 n = uint128{significand_of(a)} << 41;
    return uint128{lo} * mb <= n && n < uint128{hi + 1} * mb;
}
#endif

// Whether real6_from_text makes the positive bits x of the digits `digits`
// (below 2^40, not 0) at decimal scale t, as its accumulation (exact below
// 2^40) and scaling do.
bool reads_back_to(uint64_t digits, int32_t t, uint64_t x) {
    const int k = std::countl_zero(digits) - 24;
    uint64_t a = pack(0, 168 - k, digits << k);
    if (t < -36) {
        a = scale10_bits(a, -36);
        t += 36;
    }
#if defined(REAL6_HAVE_INT128) && !defined(CONSOLE_RT_PORTABLE_ARITH)
    // The quotient tested by two products: a division takes longer.
    if (t < 0 && exponent_of(a) != 0 && significand_of(x) != implied_bit)
        return quotient_is(a, bits_of(powers10.p[-t]), x);
#endif
    return scale10_bits(a, t) == x;
}

// "00" to "99".
struct DigitPairs {
    uint8_t p[200];
};
constexpr DigitPairs make_digit_pairs() {
    DigitPairs t{};
    for (int i = 0; i < 100; ++i) {
        t.p[2 * i] = static_cast<uint8_t>('0' + i / 10);
        t.p[2 * i + 1] = static_cast<uint8_t>('0' + i % 10);
    }
    return t;
}
constexpr DigitPairs digit_pairs = make_digit_pairs();

// The four digits of v (below 10^4) at `at`.
void put4(uint8_t* at, uint32_t v) {
    std::memcpy(at, digit_pairs.p + 2 * (v / 100), 2);
    std::memcpy(at + 2, digit_pairs.p + 2 * (v % 100), 2);
}

// The n digits of v (below 10^13, n from 1 to 13) as d[.ddd]E+XX, with the
// exponent e of the first.
uint16_t put_floating(uint64_t v, int n, int e, uint8_t* out) {
    const uint32_t low = static_cast<uint32_t>(v % 100000000);
    const uint32_t high = static_cast<uint32_t>(v / 100000000); // below 10^5
    uint16_t k;
    if (n >= 12) {
        // All 13 digits (a leading 0 for 12) stored in place, so that the
        // last ends the text, then the first moved in front of the point.
        uint8_t* const p = out + n - 12;
        p[0] = static_cast<uint8_t>('0' + high / 10000);
        put4(p + 1, high % 10000);
        put4(p + 5, low / 10000);
        put4(p + 9, low % 10000);
        out[0] = out[1];
        out[1] = '.';
        k = static_cast<uint16_t>(n + 1);
    } else {
        uint8_t text[16];
        text[3] = static_cast<uint8_t>('0' + high / 10000);
        put4(text + 4, high % 10000);
        put4(text + 8, low / 10000);
        put4(text + 12, low % 10000);
        const uint8_t* digits = text + 16 - n;
        k = 0;
        out[k++] = digits[0];
        if (n > 1) {
            out[k++] = '.';
            for (int i = 1; i < n; ++i)
                out[k++] = digits[i];
        }
    }
    out[k++] = 'E';
    out[k++] = e < 0 ? '-' : '+';
    const int a = e < 0 ? -e : e;
    std::memcpy(out + k, digit_pairs.p + 2 * a, 2);
    return static_cast<uint16_t>(k + 2);
}

uint16_t floating_text(uint64_t bits, uint8_t* out) {
    uint16_t n = 0;
    if (bits & sign_mask) out[n++] = '-';
    if (exponent_of(bits) == 0) return n + put_floating(0, 1, 0, out + n);
    const Exact x = exact_of(bits);
    const uint64_t magnitude = bits & ~sign_mask;
    // |x| lies in [2^(E-129), 2^(E-128)); 78913 / 2^18 is log10(2) to within
    // 3e-8, so est is floor(log10 |x|) or one below it.
    const int est = ((exponent_of(bits) - 129) * 78913) >> 18;
    const Leading lead = leading(x, 17 - est);
    // t: |x| * 10^(18 - e), 19 digits, e = floor(log10 |x|). A t of 18
    // digits times ten has a 0 for its last digit: every rest below a kept
    // digit (a multiple of 10^6) is then low by less than ten units, and stays
    // below, at or above half the unit (a multiple of ten) as the exact one
    // does, the sticky bit telling at from above. So the roundings are exact.
    const bool short_t = lead.t < ten18;
    const uint64_t t = short_t ? lead.t * 10 : lead.t;
    const int e = est + !short_t;
    // An n-digit text (n <= 12) can only read back when it lies within a
    // few units in the last place of x. real6_from_text forms its digits
    // exactly and then rounds at most seven times, each time by at most 2^-40
    // relative: the power of ten from its table and up to three mul10, the
    // product or quotient, and for the smallest scales a second power (one
    // rounding) and quotient. Its result is within 7 * 2^-40 of the text's
    // value, relative, which is 7 units of x at most (a unit of x is at least
    // 2^-40 of it). So a text more than 8 units away cannot read back. A unit
    // of x is t / M units of t, below 2^(b - 39) for t below 2^b, as M >= 2^39.
    // Up to 10^17 the powers of ten are exact (5^17 < 2^40), and the
    // reading rounds once: a text then reads back only within half a unit.
    const uint64_t reach = uint64_t{1} << (64 - std::countl_zero(t) - 36);
    const uint64_t exact_reach = reach >> 3;
    // For n digits kept: the n-digit prefix of t and the rest below it, in
    // units of t; candidates has bit n when the rest lies within reach of 0
    // or of the unit of the n-th digit. Bit 13 is always set.
    uint64_t prefix[14];
    uint64_t rest[14];
    uint32_t candidates = uint32_t{1} << 13;
    auto consider = [&](int kept, uint64_t unit) {
        const uint64_t d = t / unit;
        const uint64_t r = t - d * unit;
        prefix[kept] = d;
        rest[kept] = r;
        const int scale = e - (kept - 1); // the text's scale, one more after a carry
        const uint64_t near = scale >= -17 && scale < 17 ? exact_reach : reach;
        return r <= near || unit - r <= near;
    };
    // Constant units: the compiler divides by multiplying.
    consider(13, 1000000);
    candidates |= uint32_t{consider(12, 10000000)} << 12;
    candidates |= uint32_t{consider(11, 100000000)} << 11;
    const bool near10 = consider(10, 1000000000);
    candidates |= uint32_t{near10} << 10;
    // A text of fewer digits lies farther from t than the one of 10, by a
    // whole number of units of the 10th digit: none is a candidate unless
    // that one is within the widest reach of theirs.
    const uint64_t near9 = e >= -9 && e < 17 ? exact_reach : reach; // scales e - 8 to e
    if (rest[10] <= near9 || 1000000000 - rest[10] <= near9)
        for (int kept = 1; kept < 10; ++kept)
            candidates |= uint32_t{consider(kept, pow10_u64.p[19 - kept])} << kept;
    // Whether the text of `digits` (n digits) at scale `scale` reads back,
    // given its distance from t. Where the power of ten is exact the reading
    // rounds once, to nearest, so a text well inside half a unit of x reads
    // back and one well outside does not; a unit of x is y / M units of t,
    // for y the exact value that t truncates (below t + 10). With margins of
    // 1/64 of that half, and 16 units of t for the truncation, a text is
    // decided on these bounds (on M / 256 and t / 256, which fit in 64 bits),
    // and otherwise read back. Not below a power of two (M = 2^39), where the
    // units below x are half as long.
    auto reads_back = [&](uint64_t digits, int32_t scale, uint64_t distance) {
        if (scale >= -17 && scale <= 17 && x.m != implied_bit) {
            const uint64_t m = x.m >> 8;
            const uint64_t half = (t >> 8) / 128;
            if ((distance + 16) * (m + 1) < half * 63) return true;
            if (distance > 16 && (distance - 16) * m > (half + 2) * 65) return false;
        }
        return reads_back_to(digits, scale, magnitude);
    };
    for (int digits = std::countr_zero(candidates);;
         digits = std::countr_zero(candidates &= candidates - 1)) {
        const uint64_t unit = pow10_u64.p[19 - digits];
        const uint64_t r = rest[digits];
        const bool up =
            r > unit / 2 || (r == unit / 2 && (lead.sticky || (prefix[digits] & 1) != 0));
        uint64_t rounded = prefix[digits] + up;
        int ed = e;
        if (rounded == pow10_u64.p[digits]) { // 99...9 up to 10^digits
            rounded /= 10;
            ++ed;
        }
        if (digits == 13 || reads_back(rounded, ed - (digits - 1), up ? unit - r : r))
            return n + put_floating(rounded, digits, ed, out + n);
    }
}

} // namespace

uint16_t real6_detail::text_of_bits(uint64_t bits, int16_t decimals, uint8_t* out) {
    if (exponent_of(bits) == 0) bits = 0;
    if (decimals < 0) return floating_text(bits, out);
    return fixed_text(bits, decimals > real6_text_decimals_max ? real6_text_decimals_max : decimals,
                      out);
}
