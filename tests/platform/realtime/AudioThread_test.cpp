/*
 * Nests two marks on one thread and asks from a second thread in between, showing that marks count
 * per thread.
 */
#include "platform/realtime/AudioThread.h"

#include <gtest/gtest.h>

#include <thread>

using zorv::realtime::isAudioThread;
using zorv::realtime::ScopedAudioThreadMark;

TEST(AudioThreadMark, NestsAndBelongsToItsThread) {
    EXPECT_FALSE(isAudioThread());
    {
        ScopedAudioThreadMark outer;
        {
            ScopedAudioThreadMark inner;
            EXPECT_TRUE(isAudioThread());
        }
        EXPECT_TRUE(isAudioThread());  // the outer mark still holds

        // Starts true, so the check fails unless the other thread really stored false.
        bool otherMarked = true;
        std::thread other([&] { otherMarked = isAudioThread(); });
        other.join();
        EXPECT_FALSE(otherMarked);
    }
    EXPECT_FALSE(isAudioThread());
}
