#pragma once

// A processing block for model tests: it holds its parameters, switch, flag
// and data blocks, and records every change and data call in order. Header
// only; it needs the framework's FloatBuffer and the processor's IBlock
// header, nothing linked beyond the framework.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "src/AudioProcessor/AudioProcessorManager/IBlock.h"

namespace zorv::test {

class RecordingBlock : public qz::zorv::IBlock {
public:
    // One call as the block saw it; the pointer is the buffer, destination or
    // source it was handed.
    struct Call {
        std::string op;
        int32_t kind = 0;
        int32_t size = 0;
        int32_t channel = 0;
        const void* pointer = nullptr;
        float value = 0.0f;
    };

    // `deletions`, when given, counts the destructions of the block.
    explicit RecordingBlock(int32_t parameterCount = 4, std::string id = "zorv.recording", int* deletions = nullptr)
        : parameters(static_cast<size_t>(std::max(parameterCount, 0)), 0.0f), id(std::move(id)),
          deletions(deletions) {}
    ~RecordingBlock() override {
        if (deletions != nullptr)
            ++*deletions;
    }

    int32_t getNumParameters() override { return static_cast<int32_t>(parameters.size()); }
    // Records every call, also one outside the range, which changes nothing.
    void setParameter(int32_t index, float value) override {
        calls.push_back(Call{"setParameter", index, 0, 0, nullptr, value});
        if (inRange(index))
            parameters[static_cast<size_t>(index)] = value;
    }
    float getParameter(int32_t index) override { return inRange(index) ? parameters[static_cast<size_t>(index)] : 0.0f; }
    std::string getId() const override { return id; }
    std::string getParameterText(int32_t index) override { return "text of " + std::to_string(index); }
    bool isActive() const override { return active; }
    void activate() override {
        calls.push_back(Call{"activate"});
        active = true;
    }
    void deactivate() override {
        calls.push_back(Call{"deactivate"});
        active = false;
    }
    bool isFlagged() const override { return flagged; }
    void setFlag() override { flagged = true; }
    void clearFlag() override { flagged = false; }

    bool readData(int32_t kind, FloatBuffer& out, int32_t size) override {
        calls.push_back(Call{"readData", kind, size, 0, &out});
        return answer;
    }
    int32_t getDataSize(int32_t kind) override {
        calls.push_back(Call{"getDataSize", kind});
        return dataSize;
    }
    // As the impulse-response loader does: the whole store, whatever size is
    // asked, so a caller that allocates less overruns (and the sanitizer says so).
    void copyChannelData(int32_t kind, uint8_t* destination, int32_t size, int32_t channel) override {
        calls.push_back(Call{"copyChannelData", kind, size, channel, destination});
        const std::vector<uint8_t>& store = channelData[{kind, channel}];
        if (!store.empty())
            std::memcpy(destination, store.data(), store.size());
    }
    bool copyData(int32_t kind, uint8_t* destination, int32_t size) override {
        calls.push_back(Call{"copyData", kind, size, 0, destination});
        const std::vector<uint8_t>& store = state[kind];
        const size_t count = std::min(store.size(), static_cast<size_t>(std::max(size, 0)));
        if (count > 0)
            std::memcpy(destination, store.data(), count);
        return answer;
    }
    int32_t getChannelDataSize(int32_t kind, int32_t channel) override {
        calls.push_back(Call{"getChannelDataSize", kind, 0, channel});
        return static_cast<int32_t>(channelData[{kind, channel}].size());
    }
    int32_t getCopyDataSize(int32_t kind) override {
        calls.push_back(Call{"getCopyDataSize", kind});
        return static_cast<int32_t>(state[kind].size());
    }
    void setChannelData(int32_t kind, const uint8_t* source, int32_t size, int32_t channel) override {
        calls.push_back(Call{"setChannelData", kind, size, channel, source});
        channelData[{kind, channel}].assign(source, source + std::max(size, 0));
    }
    bool setData(int32_t kind, const uint8_t* source, int32_t size) override {
        calls.push_back(Call{"setData", kind, size, 0, source});
        state[kind].assign(source, source + std::max(size, 0));
        return answer;
    }

    // The channel data of a kind and channel read as floats, and written so.
    std::vector<float> floatsOf(int32_t kind = 0, int32_t channel = 0) {
        const std::vector<uint8_t>& store = channelData[{kind, channel}];
        std::vector<float> out(store.size() / sizeof(float));
        if (!out.empty())
            std::memcpy(out.data(), store.data(), out.size() * sizeof(float));
        return out;
    }
    void storeFloats(const std::vector<float>& values, int32_t kind = 0, int32_t channel = 0) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(values.data());
        channelData[{kind, channel}].assign(bytes, bytes + values.size() * sizeof(float));
    }

    // The calls that change the block (parameters, switch, data written), in
    // order, each named by its op and, for parameters, "op index".
    std::vector<std::string> changes() const {
        std::vector<std::string> out;
        for (const Call& call : calls) {
            if (call.op == "setParameter")
                out.push_back("setParameter " + std::to_string(call.kind));
            else if (call.op == "activate" || call.op == "deactivate" || call.op == "setChannelData" ||
                     call.op == "setData")
                out.push_back(call.op);
        }
        return out;
    }

    std::vector<float> parameters;
    std::string id;
    bool active = false;
    bool flagged = false;
    // What readData, copyData and setData answer, and what getDataSize does.
    bool answer = true;
    int32_t dataSize = 0;
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> channelData;
    std::map<int32_t, std::vector<uint8_t>> state;
    std::vector<Call> calls;

private:
    bool inRange(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(parameters.size()); }

    int* deletions;
};

}  // namespace zorv::test
