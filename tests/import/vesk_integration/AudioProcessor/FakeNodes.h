#pragma once

// Leaf nodes with known arithmetic for testing the processing tree, and a
// block of host buffers with a sentinel in the outputs.

#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"

namespace zorv::test {

using qz::audioprocessor::AudioBuffers;
using qz::audioprocessor::AudioFormat;
using qz::audioprocessor::AudioProcessor;

// One call as a node saw it.
struct ProcessCall {
    std::string tag;
    const float* input = nullptr;
    const float* output = nullptr;
    const float* dry = nullptr;
    int frames = 0;
    int channels = 0;
    float dryFirst = 0.0f;
};

// Reserved up front, so that recording allocates nothing inside a guard.
struct Recorder {
    Recorder() {
        calls.reserve(256);
        formats.reserve(256);
    }
    std::vector<ProcessCall> calls;
    std::vector<std::string> formats;  // tags, in the order formats arrived
    std::vector<std::string> tags() const {
        std::vector<std::string> out;
        for (const ProcessCall& c : calls)
            out.push_back(c.tag);
        return out;
    }
    std::vector<int> frames() const {
        std::vector<int> out;
        for (const ProcessCall& c : calls)
            out.push_back(c.frames);
        return out;
    }
};

// out = scale * in + offset on every channel; "false" answers false and
// touches nothing. Channels are processed over their own lengths.
class FakeNode : public AudioProcessor {
public:
    FakeNode(std::string tag, float scale, float offset, bool answers = true, Recorder* recorder = nullptr)
        : tag_(std::move(tag)), scale_(scale), offset_(offset), answers_(answers), recorder_(recorder) {}

    static FakeNode plusOne(Recorder* r = nullptr, std::string tag = "+1") { return {tag, 1.0f, 1.0f, true, r}; }

    bool process(AudioBuffers& b) override {
        if (recorder_ && recorder_->calls.size() < recorder_->calls.capacity())
            recorder_->calls.push_back({tag_, b.inputs[0].data(), b.outputs[0].data(), b.dryInputs[0].data(),
                                        b.inputs[0].size(), b.channelCount,
                                        b.dryInputs[0].size() > 0 ? b.dryInputs[0][0] : 0.0f});
        if (!answers_)
            return false;
        for (int c = 0; c < b.channelCount; ++c) {
            const int n = std::min(b.inputs[c].size(), b.outputs[c].size());
            for (int i = 0; i < n; ++i)
                b.outputs[c][i] = scale_ * b.inputs[c][i] + offset_;
        }
        return true;
    }
    std::string getName() const override { return tag_; }
    void audioFormatChanged(const AudioFormat& f) override {
        lastFormat = f;
        ++formatCount;
        if (recorder_ && recorder_->formats.size() < recorder_->formats.capacity())
            recorder_->formats.push_back(tag_);
    }

    AudioFormat lastFormat;
    int formatCount = 0;

private:
    std::string tag_;
    float scale_;
    float offset_;
    bool answers_;
    Recorder* recorder_;
};

// Host buffers: inputs filled with a value (or a ramp), outputs with a
// sentinel that a node that reports false must leave alone.
struct Block {
    static constexpr float kSentinel = -7.0f;

    Block(int channels, int frames, float value = 1.0f) : in(static_cast<size_t>(channels)), out(in.size()) {
        for (int c = 0; c < channels; ++c) {
            in[static_cast<size_t>(c)].resize(frames);
            out[static_cast<size_t>(c)].resize(frames);
        }
        fill(value);
    }
    void fill(float value) {
        for (auto& b : in)
            for (int i = 0; i < b.size(); ++i)
                b[i] = value;
        for (auto& b : out)
            for (int i = 0; i < b.size(); ++i)
                b[i] = kSentinel;
    }
    AudioBuffers buffers(bool withDry = true) {
        return {static_cast<int32_t>(in.size()), in.data(), out.data(), withDry ? in.data() : nullptr};
    }
    float left() const { return out[0][0]; }
    float right() const { return out[1][0]; }

    std::vector<FloatBuffer> in;
    std::vector<FloatBuffer> out;
};

inline AudioFormat stereo48k(int blockSize = 512, int channels = 2) { return {48000, blockSize, channels, 120.0}; }

}  // namespace zorv::test
