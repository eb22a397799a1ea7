// Loop generator: synthesises the drum loops s0.wav … s32.wav into the directory it is given.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "LoopCatalog.h"
#include "LoopRenderer.h"
#include "WavWriter.h"

using namespace vantrel::loops;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-directory>\n", argc > 0 ? argv[0] : "vantrel_loopgen");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "vantrel_loopgen: cannot use %s as output directory: %s\n", dir.c_str(),
                     ec ? ec.message().c_str() : "not a directory");
        return 1;
    }

    // Loops are independent; render them on all cores. Each loop's seed depends only on its
    // index, so the files are the same whatever the order.
    std::atomic<std::size_t> nextLoop{0};
    std::mutex errorsLock;
    std::vector<std::string> errors;
    auto worker = [&] {
        for (std::size_t i = nextLoop++; i < kLoops.size(); i = nextLoop++) {
            const StereoBuffer audio = renderLoop(kLoops[i], 0x5EED0000ull + i);
            const std::string error = writeWav(dir / ("s" + std::to_string(i) + ".wav"), audio);
            if (!error.empty()) {
                std::lock_guard lock(errorsLock);
                errors.push_back(error);
            }
        }
    };
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < cores; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();

    for (const auto& e : errors) std::fprintf(stderr, "vantrel_loopgen: %s\n", e.c_str());
    return errors.empty() ? 0 : 1;
}
