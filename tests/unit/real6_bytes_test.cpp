// The same bytes on every compiler and target: each operation over a fixed
// stream of operands, its results folded into one digest. The digests were
// taken where the exact reference tests pass; a target that differs in one
// byte of one result, its overflow flag included, differs in the digest.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "real6/real6.h"
#include "real6/real6_text.h"

namespace {

// FNV-1a over bytes.
struct Digest {
    uint64_t h = 0xcbf29ce484222325;
    void add(uint8_t b) { h = (h ^ b) * 0x100000001b3; }
    void add(Real6 x) {
        for (uint8_t b : x.bytes)
            add(b);
    }
    void add(Real6Result r) {
        add(r.overflow ? uint8_t{1} : uint8_t{0});
        if (!r.overflow) add(r.value);
    }
};

// Operands from the engine's own output alone (its sequence is the same on
// every implementation): any exponent byte, one in 16 a zero, the stored bits
// and sign at random.
struct Operands {
    std::mt19937_64 rng;
    explicit Operands(uint64_t seed) : rng(seed) {}
    Real6 next() {
        const uint64_t r = rng();
        Real6 x{};
        for (int i = 0; i < 6; ++i)
            x.bytes[i] = static_cast<uint8_t>(r >> 8 * i);
        if ((r >> 48) % 16 == 0) x.bytes[0] = 0;
        return x;
    }
};

enum class Op { add, sub, mul, div, sqrt, from_int, from_text };

struct DigestCase {
    const char* name;
    Op op;
    uint64_t digest;
};

constexpr int rounds = 20000;

uint64_t digest_of(Op op) {
    Operands in(static_cast<uint64_t>(op) + 1);
    Digest d;
    for (int i = 0; i < rounds; ++i) {
        Real6 a = in.next();
        Real6 b = in.next();
        switch (op) {
        case Op::add:
            d.add(real6_add(a, b));
            break;
        case Op::sub:
            d.add(real6_sub(a, b));
            break;
        case Op::mul:
            d.add(real6_mul(a, b));
            break;
        case Op::div:
            if (b.bytes[0] == 0) b.bytes[0] = 1;
            d.add(real6_div(a, b));
            break;
        case Op::sqrt:
            a.bytes[5] &= 0x7F;
            d.add(real6_sqrt(a));
            break;
        case Op::from_int:
            d.add(real6_from_int(static_cast<int32_t>(in.rng() >> 32)));
            break;
        case Op::from_text: {
            // Digits with a point somewhere and an exponent.
            std::string t = std::to_string(in.rng() % 1000000000000);
            t.insert(in.rng() % (t.size() + 1), ".");
            t += "e" + std::to_string(static_cast<int>(in.rng() % 90) - 45);
            const Real6Parse p = real6_from_text(reinterpret_cast<const uint8_t*>(t.data()),
                                                 static_cast<uint16_t>(t.size()));
            d.add(p.failed ? uint8_t{1} : uint8_t{0});
            if (!p.failed) d.add(p.value);
            break;
        }
        }
    }
    return d.h;
}

constexpr DigestCase digest_cases[] = {
    {"add", Op::add, 0x13d7c1a22c395d96},
    {"sub", Op::sub, 0xcc776446a329ac47},
    {"mul", Op::mul, 0x380c0ec9e3a17da1},
    {"div", Op::div, 0x72a9de1b15c5284f},
    {"sqrt", Op::sqrt, 0xc2590e3246670751},
    {"from_int", Op::from_int, 0x4fd20b8d564f9134},
    {"from_text", Op::from_text, 0x07a057f7e5c55a5f},
};

TEST(Real6Bytes, SameDigestOnEveryTarget) {
    for (const DigestCase& c : digest_cases)
        EXPECT_EQ(digest_of(c.op), c.digest) << c.name << std::hex << ": 0x" << digest_of(c.op);
}

} // namespace
