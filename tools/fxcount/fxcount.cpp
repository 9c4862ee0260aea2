// Runs one effect at one block size on the benchmark runner's load, with
// callgrind collecting only around the processing loop:
//
//   valgrind --tool=callgrind --collect-atstart=no zorv_fxcount ID[:INDEX=VALUE,...] BLOCK [SECONDS]
//
// Parameters given after the id are set before the effect is switched on, as
// bench_fx --fx sets them.
//
// tools/fxcount.sh does that and divides the count by the frames this prints.
// Outside valgrind the client requests do nothing.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "dsp/framework/DenormalGuard.h"
#include "platform/realtime/AudioThread.h"
#include "tools/fxload/FxLoad.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without valgrind's header the driver still builds and runs, counting nothing.
#define CALLGRIND_TOGGLE_COLLECT
#endif

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: zorv_fxcount ID[:INDEX=VALUE,...] BLOCK [SECONDS]   (block 1..4096, default 1 s of audio)\n");
        return 2;
    }
    zorv::fxload::EffectRequest request;
    if (auto refused = zorv::fxload::parseEffectRequest(argv[1], request)) {
        std::fprintf(stderr, "zorv_fxcount: %s\n", refused->c_str());
        return 2;
    }
    char* end = nullptr;
    const long frames = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || !zorv::fxload::isBlockSizeValid(frames)) {
        std::fprintf(stderr, "zorv_fxcount: block size outside 1..4096: \"%s\"\n", argv[2]);
        return 2;
    }
    double seconds = 1.0;
    if (argc == 4) {
        seconds = std::strtod(argv[3], &end);
        if (*argv[3] == '\0' || *end != '\0' || !(seconds > 0.0) || seconds > 3600.0) {
            std::fprintf(stderr, "zorv_fxcount: seconds must be a number in (0, 3600]: \"%s\"\n", argv[3]);
            return 2;
        }
    }
    try {
        zorv::fxload::LoadRig rig(request, static_cast<int32_t>(frames));
        const long blocks = static_cast<long>((seconds * zorv::fxload::kLoadRate + static_cast<double>(frames) - 1.0) /
                                              static_cast<double>(frames));
        {
            ScopedDenormalGuard denormals;
            zorv::realtime::ScopedAudioThreadMark audioThread;
            rig.warm();
            CALLGRIND_TOGGLE_COLLECT;
            for (long b = 0; b < blocks; ++b)
                rig.run();
            CALLGRIND_TOGGLE_COLLECT;
        }
        std::printf("id=%s block=%ld channels=%d frames=%ld\n", request.text.c_str(), frames, rig.channels(), blocks * frames);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorv_fxcount: %s\n", e.what());
        return 1;
    }
    return 0;
}
