// A global whose value is computed when the program starts needs a
// constructor, which the start-up does not run: the link must fail.
#include <cstdint>

uint16_t computed();
uint16_t value = computed();

uint16_t computed() {
    volatile uint16_t v = 1;
    return v;
}

int main() {
    return value;
}
