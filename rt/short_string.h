// Length-prefixed byte strings in code page 866, written as UTF-8 literals.
//
//   constexpr auto prompt = cp866<23>("Введите число секунд k=");
//
// converts at compile time; a character outside ASCII and the Russian alphabet,
// or a byte count other than the one given, does not compile.
#pragma once

#include <cstddef>
#include <cstdint>

template <std::size_t N>
struct ShortString {
    static_assert(N <= 255, "a short string holds at most 255 bytes");
    uint8_t data[N + 1]; // data[0] is the length

    constexpr const uint8_t* pstr() const { return data; }
    constexpr operator const uint8_t*() const { return data; }
    static constexpr std::size_t size() { return N; }
};

namespace cp866_detail {

// Not constexpr: reaching it during constant evaluation is the compile error.
inline void not_in_code_page_866() {}
inline void length_differs_from_declared() {}

// Code page 866 byte for one Unicode code point.
constexpr uint8_t byte_of(uint32_t cp) {
    if (cp < 0x80) return static_cast<uint8_t>(cp);
    if (cp >= 0x0410 && cp <= 0x042F) return static_cast<uint8_t>(0x80 + (cp - 0x0410)); // А..Я
    if (cp >= 0x0430 && cp <= 0x043F) return static_cast<uint8_t>(0xA0 + (cp - 0x0430)); // а..п
    if (cp >= 0x0440 && cp <= 0x044F) return static_cast<uint8_t>(0xE0 + (cp - 0x0440)); // р..я
    if (cp == 0x0401) return 0xF0;                                                       // Ё
    if (cp == 0x0451) return 0xF1;                                                       // ё
    not_in_code_page_866();
    return 0;
}

// Decodes the UTF-8 sequence at s[i], advancing i.
constexpr uint32_t decode(const char* s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[k])); };
    uint32_t c = b(i);
    if (c < 0x80) {
        i += 1;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        uint32_t cp = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
        i += 2;
        return cp;
    }
    not_in_code_page_866(); // three- and four-byte sequences hold nothing of 866
    return 0;
}

} // namespace cp866_detail

template <std::size_t N, std::size_t M>
consteval ShortString<N> cp866(const char (&utf8)[M]) {
    ShortString<N> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < M;) {
        uint32_t cp = cp866_detail::decode(utf8, i);
        if (n == N) {
            cp866_detail::length_differs_from_declared();
            return out;
        }
        out.data[1 + n++] = cp866_detail::byte_of(cp);
    }
    if (n != N) cp866_detail::length_differs_from_declared();
    out.data[0] = static_cast<uint8_t>(N);
    return out;
}

namespace cp866_detail {

// A string literal as a template argument, for the _cp866 literal below.
template <std::size_t M>
struct Utf8Literal {
    char s[M];
    consteval Utf8Literal(const char (&utf8)[M]) {
        for (std::size_t i = 0; i < M; ++i)
            s[i] = utf8[i];
    }
};

// The number of code-page-866 bytes of a UTF-8 literal.
template <std::size_t M>
consteval std::size_t length_of(const char (&utf8)[M]) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < M; ++n)
        decode(utf8, i);
    return n;
}

} // namespace cp866_detail

// The same conversion with the length counted by the compiler:
//
//   constexpr auto prompt = "Введите число секунд k="_cp866;
template <cp866_detail::Utf8Literal S>
consteval auto operator""_cp866() {
    return cp866<cp866_detail::length_of(S.s)>(S.s);
}
