// Placeholder entry point until the terminal back-end is written.
#include <cstdio>

int main() {
    std::puts("QUENTARO 1.2");
    return 0;
}
