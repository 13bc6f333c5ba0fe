// A stand-in for the shell in the signal tests: run as "sh -c <file>", it
// writes its own signal mask and ignored signals, /proc/self/status's SigBlk
// and SigIgn lines, into <file>. Unlike a shell, it changes neither first.

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        return 2;
    }
    std::ifstream in("/proc/self/status");
    std::ofstream out(argv[2]);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) {
            out << line << '\n';
        }
    }
    return in.eof() && out ? 0 : 3;
}
