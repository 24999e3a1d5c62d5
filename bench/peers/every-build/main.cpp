/*
 * Prints three texts whose definitions the linker takes from another source file.
 */
#include <cstdio>
extern const char version[], id[], date[];
int main() { std::printf("version %s\nGit SHA1: %s\nGit date: %s\n", version, id, date); }
