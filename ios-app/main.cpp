#include "kumo/kumo.h"

#include <cstdio>

int main() {
    std::printf("%s\n", kumo::kumoVersion());
    return 0;
}
