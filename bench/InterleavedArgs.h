// The command line every paired benchmark program runs with: a path and its baseline in turn.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace benchutil {

// The arguments with `--benchmark_enable_random_interleaving=true` added unless they set it: a
// repetition of each benchmark in random order, so that a neighbour's load that comes and goes
// weighs on a path and its baseline alike (run one after the other, they meet different loads and
// their ratio moves with it). The array ends with a null, as argv does.
inline std::vector<char*> InterleavedArgs(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    if (std::none_of(args.begin(), args.end(), [](const char* a) { return std::strstr(a, "random_interleaving") != nullptr; }))
        args.insert(args.begin() + (args.empty() ? 0 : 1), interleave);
    args.push_back(nullptr);
    return args;
}

// Runs every registered benchmark with the arguments above.
inline void RunInTurn(int argc, char** argv) {
    std::vector<char*> args = InterleavedArgs(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace benchutil
