// Program entry: hands over to the application object.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::puts("KVZ3");
    return 0;
}
