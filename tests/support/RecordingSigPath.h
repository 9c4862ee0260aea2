#pragma once

// A signal path for model tests: it holds the blocks it is given, index for
// index, and records every call with what the block held at that moment.
// Header only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/AudioProcessor/AudioProcessorManager/IBlock.h"
#include "src/AudioProcessor/AudioProcessorManager/ISigPath.h"

namespace zorv::test {

class RecordingSigPath : public qz::zorv::ISigPath {
public:
    struct Call {
        std::string op;  // "insert", "remove" or "exchange"
        int index1 = 0;
        int index2 = 0;
        qz::zorv::IBlock* block = nullptr;
        // For "insert": the block's parameters and switch as it arrived.
        std::vector<float> parameters{};
        bool active = false;
    };

    int blockCount() const override { return static_cast<int>(blocks.size()); }
    qz::zorv::IBlock* blockAt(int index) const override {
        return inRange(index) ? blocks[static_cast<size_t>(index)] : nullptr;
    }
    void insertBlock(qz::zorv::IBlock* block, int index) override {
        Call call{"insert", index, 0, block, {}, false};
        if (block != nullptr) {
            for (int32_t i = 0; i < block->getNumParameters(); ++i)
                call.parameters.push_back(block->getParameter(i));
            call.active = block->isActive();
        }
        calls.push_back(call);
        if (index >= 0 && index <= blockCount())
            blocks.insert(blocks.begin() + index, block);
    }
    void removeBlock(int index) override {
        calls.push_back(Call{"remove", index});
        if (inRange(index))
            blocks.erase(blocks.begin() + index);
    }
    void exchangeBlocks(int index1, int index2) override {
        calls.push_back(Call{"exchange", index1, index2});
        if (inRange(index1) && inRange(index2))
            std::swap(blocks[static_cast<size_t>(index1)], blocks[static_cast<size_t>(index2)]);
    }

    // Each call as "insert 0", "remove 2", "exchange 0 1".
    std::vector<std::string> summary() const {
        std::vector<std::string> out;
        for (const Call& call : calls)
            out.push_back(call.op + " " + std::to_string(call.index1) +
                          (call.op == "exchange" ? " " + std::to_string(call.index2) : std::string()));
        return out;
    }

    std::vector<qz::zorv::IBlock*> blocks;
    std::vector<Call> calls;

private:
    bool inRange(int index) const { return index >= 0 && index < blockCount(); }
};

}  // namespace zorv::test
