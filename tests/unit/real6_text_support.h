// Helpers of the tests of reading real numbers: a conversion of a token and
// its expected outcome, compared and printed as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "real6/real6_text.h"
#include "real6_arith_support.h"

namespace real6_text_test {

using real6_arith_test::hex;

inline Real6Parse parse(const std::string& token) {
    return real6_from_text(reinterpret_cast<const uint8_t*>(token.data()),
                           static_cast<uint16_t>(token.size()));
}

inline std::string zeros(int n) {
    return std::string(static_cast<std::size_t>(n), '0');
}

// What a conversion should give; a failure has no value or rest.
struct Expect {
    bool failed;
    Real6 value;
    uint16_t rest;
};
constexpr Expect gives(Real6 v, uint16_t rest = 0) {
    return {false, v, rest};
}
constexpr Expect fails{true, {}, 0};

inline std::string describe(const Expect& e) {
    if (e.failed) return "failed";
    return hex(e.value) + (e.rest ? " rest " + std::to_string(e.rest) : "");
}

inline void expect_conversion(const std::string& token, const Expect& want) {
    const Real6Parse got = parse(token);
    const Expect seen{got.failed, got.failed ? Real6{} : got.value,
                      got.failed ? uint16_t{0} : got.rest};
    EXPECT_TRUE(seen.failed == want.failed && seen.value == want.value && seen.rest == want.rest)
        << '"' << token << "\"\n  expected " << describe(want) << "\n       got " << describe(seen);
}

} // namespace real6_text_test
