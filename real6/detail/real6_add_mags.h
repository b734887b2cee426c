// The two halves of addition: magnitudes added (equal signs) and subtracted
// (different signs). Included through real6/real6.h.
#pragma once

#include <cstdint>

#include "real6/detail/real6_fields.h"
#include "real6/detail/real6_window.h"

namespace real6_detail {

// wq normalised, wp aligned to it (both below 2^48): the sum at exponent e. A carry out of bit 47
// moves the window right, dropping its lowest bit.
constexpr Real6Result add_windows(bool negative, int32_t e, uint64_t wp, uint64_t wq) {
    uint64_t w = wp + wq;
    if (w >= window_limit) {
        w >>= 1;
        ++e;
    }
    return round_pack(negative, e, w);
}

// wq normalised, wp aligned to it: wp - wq with the sign of the larger
// magnitude; `negative` is the sign that goes with wp. Bits already shifted out
// of wp are not borrowed from. An exact cancellation, or one that would need an
// exponent below 1, gives zero.
constexpr Real6Result subtract_windows(bool negative, int32_t e, uint64_t wp, uint64_t wq) {
    uint64_t w;
    if (wp >= wq) {
        w = wp - wq;
    } else {
        w = wq - wp;
        negative = !negative;
    }
    if (w == 0) return {real6_zero, false};
    const int shift = leading_zeros48(w);
    if (e - shift <= 0) return {real6_zero, false};
    return round_pack(negative, e - shift, w << shift);
}

} // namespace real6_detail
