// More uninitialised data than a .COM segment holds beside the 16 KiB stack:
// the link must fail.
#include <cstdint>

uint8_t big[50000];

int main() {
    return big[49999];
}
