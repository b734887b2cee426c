// Code page 866 strings made at compile time, the length given or counted.
#include <gtest/gtest.h>

#include <cstring>

#include "rt/short_string.h"

namespace {

constexpr auto counted = "Введите число секунд k="_cp866;
constexpr auto given = cp866<23>("Введите число секунд k=");
static_assert(counted.size() == 23 && counted.pstr()[0] == 23);
static_assert(""_cp866.size() == 0 && ""_cp866.pstr()[0] == 0);

TEST(ShortString, CountedLengthGivesTheSameBytes) {
    EXPECT_EQ(std::memcmp(counted.pstr(), given.pstr(), 24), 0);
    EXPECT_EQ(counted.pstr()[1], 0x82); // В
    EXPECT_EQ("Ёё"_cp866.pstr()[1], 0xF0);
}

} // namespace
