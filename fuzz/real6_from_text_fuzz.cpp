// real6_from_text on any bytes, against a grammar of the accepted numbers
// written here and the exact model of the conversion's roundings: a text that
// is a whole number of the accepted form converts to the model's bytes (or
// fails where the model overflows or leaves the scale range); any other text
// fails or leaves bytes unconsumed.
#include <cstdlib>
#include <optional>
#include <string>

#include "real6/real6_text.h"
#include "tests/support/real6_text_model.h"

using namespace real6_text_model;

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}
int hex(char c) {
    return digit(c)               ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// The parts of a whole accepted number; nothing for any other text. An
// exponent beyond 63 either way is no accepted number.
std::optional<Number> accepted(const std::string& s) {
    Number n{};
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == ' ')) n.negative = s[i++] == '-';
    size_t whole = 0;
    while (i < s.size() && digit(s[i]))
        n.digits += s[i++], ++whole;
    bool point = i < s.size() && s[i] == '.';
    if (!point && whole == 0) return std::nullopt;
    if (point) {
        ++i;
        while (i < s.size() && digit(s[i]))
            n.digits += s[i++], ++n.fraction;
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        int base = 10;
        if (i < s.size() && s[i] == '$') base = 16, ++i;
        size_t start = i;
        uint64_t value = 0;
        for (; i < s.size() && hex(s[i]) >= 0 && hex(s[i]) < base; ++i) {
            if (value >= (uint64_t{1} << 28)) return std::nullopt; // the integer reader's limit
            value = value * base + hex(s[i]);
        }
        if (i == start) return std::nullopt;
        // Hexadecimal is a 32-bit pattern, so $FFFFFFF5 is -11; decimal has its range.
        int64_t e = base == 16 ? int32_t(uint32_t(negative ? 0 - value : value))
                               : (negative ? -int64_t(value) : int64_t(value));
        if (e < -63 || e > 63) return std::nullopt;
        n.exponent = static_cast<long>(e);
    }
    if (i != s.size()) return std::nullopt;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 64) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Real6Parse got = real6_from_text(data, static_cast<uint16_t>(size));
    const std::optional<Number> n = accepted(text);
    if (!n) {
        if (!got.failed && got.rest == 0) std::abort(); // took a text that is no number
        return 0;
    }
    const Model want = model_conversion(*n);
    if (want.overflow != got.failed) std::abort();
    if (!got.failed && (got.rest != 0 || !(got.value == want.value))) std::abort();
    return 0;
}
