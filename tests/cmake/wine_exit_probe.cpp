// A Windows program that ends as it is told, for the check of what tools/wine-run says of a program
// that ends badly (tests/cmake/wine_run_exit_check.sh):
//   exit CODE        ends itself through ExitProcess, saying nothing
//   terminate CODE   ends itself through TerminateProcess, saying nothing
//   fault            writes through a null pointer
//   say TEXT         writes TEXT and a line break to standard error in two pieces, then ends with 0
//   wait             says "waiting" on standard output and sleeps for a minute
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* how = argc > 1 ? argv[1] : "";
    const UINT code = argc > 2 ? UINT(std::strtoul(argv[2], nullptr, 0)) : 0;
    if (std::strcmp(how, "exit") == 0) ExitProcess(code);
    if (std::strcmp(how, "terminate") == 0) TerminateProcess(GetCurrentProcess(), code);
    if (std::strcmp(how, "fault") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (std::strcmp(how, "say") == 0 && argc > 2) {
        const size_t half = std::strlen(argv[2]) / 2;
        std::fwrite(argv[2], 1, half, stderr);
        std::fflush(stderr);
        std::fprintf(stderr, "%s\n", argv[2] + half);
        return 0;
    }
    if (std::strcmp(how, "wait") == 0) {
        std::printf("waiting\n");
        std::fflush(stdout);
        Sleep(60000);
        return 0;
    }
    std::fprintf(stderr, "usage: wine_exit_probe exit|terminate CODE | fault | say TEXT | wait\n");
    return 2;
}
