// What the eight tone equalisers share: flat when new, their texts, the
// limits at use, bad indices and empty blocks, and a rate change mid-note.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::eq;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const std::vector<std::string> kIds = {"VESK.EQ4", "VESK.EQ6",     "VESK.EQ10",    "VESK.BassEQ",
                                       "PreEQ",    "PostEQ",       "GraphicalEQ7", "PQ4Tellan"};

class ToneEQ : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(ToneEQ, RegisteredAsMonoWithTheirParameterCounts) {
    const int32_t counts[] = {4, 7, 13, 7, 4, 4, 5, 7};
    for (size_t i = 0; i < kIds.size(); ++i) {
        std::unique_ptr<IFxCommon> fx = make(kIds[i]);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->getNumParameters(), counts[i]) << kIds[i];
        int32_t mode = 0;
        fx->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1) << kIds[i];
    }
}

// Once faded in, a new instance passes a sweep and noise unchanged: a 0 dB
// biquad has b = a, so its state words stay at zero; the crossover bands
// add back to the input. "VESK.EQ10" keeps its corner filters (measured in
// GraphicEQ_test).
TEST_F(ToneEQ, NewInstancesPassTheirInputUnchanged) {
    std::vector<float> x = sweep(20.0, 20000.0, 44100.0, 44100, 0.5);
    const std::vector<float> n = noise(22050, 3, 0.5);
    x.insert(x.end(), n.begin(), n.end());
    for (const std::string& id : kIds) {
        if (id == "VESK.EQ10")
            continue;
        std::unique_ptr<IFxCommon> fx = make(id);
        enable(*fx);
        const std::vector<float> y = renderMono(*fx, x);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<double>(y[i]) - x[i]));
        EXPECT_LE(worst, 1e-6 * 0.5) << id;
        if (id != "GraphicalEQ7") {
            EXPECT_EQ(y, x) << id;
        }
    }
}

TEST_F(ToneEQ, Texts) {
    struct Row {
        const char* id;
        int32_t index;
        float value;
        const wchar_t* text;
    };
    std::vector<Row> rows;
    const float sixth = 1.0f / 6.0f, fiveSixths = 5.0f / 6.0f;
    // The signed rule of the graphic equalisers' bands and of the EQ6 level.
    for (const auto& [id, index] : {std::pair{"VESK.EQ4", 0}, {"VESK.EQ4", 3}, {"VESK.EQ6", 0}, {"VESK.EQ6", 5},
                                    {"VESK.EQ6", 6}, {"VESK.EQ10", 0}, {"VESK.EQ10", 9}})
        for (const auto& [v, text] : {std::pair{0.0f, L"-15.0dB"}, {1.0f, L"+15.0dB"}, {0.5f, L"+0.00dB"},
                                      {0.25f, L"-7.50dB"}, {sixth, L"-10.0dB"}, {fiveSixths, L"+10.0dB"},
                                      {0.4f, L"-3.00dB"}, {0.6f, L"+3.00dB"}, {2.0f, L"+15.0dB"}, {kNaN, L"-15.0dB"}})
            rows.push_back({id, index, v, text});
    for (const auto& [v, text] : {std::pair{0.0f, L"-12.0dB"}, {1.0f / 12.0f, L"-10.0dB"}, {0.5f, L"+0.00dB"},
                                  {1.0f, L"+12.0dB"}})
        rows.push_back({"VESK.EQ10", 10, v, text});
    for (const auto& [v, text] :
         {std::pair{0.0f, L"2.00Hz"}, {0.01f, L"6.98Hz"}, {0.1f, L"51.8Hz"}, {1.0f, L"500Hz"}, {-1.0f, L"2.00Hz"}})
        rows.push_back({"VESK.EQ10", 11, v, text});
    for (const auto& [v, text] : {std::pair{0.0f, L"5000.0Hz"}, {0.2f, L"10000Hz"}, {0.99f, L"29750Hz"}})
        rows.push_back({"VESK.EQ10", 12, v, text});
    // No plus sign.
    for (const auto& [id, index] : {std::pair{"VESK.BassEQ", 0}, {"VESK.BassEQ", 2}, {"VESK.BassEQ", 6},
                                    {"PreEQ", 0}, {"PreEQ", 1}, {"PreEQ", 3}, {"PostEQ", 0}, {"PostEQ", 3}})
        for (const auto& [v, text] : {std::pair{0.0f, L"-15.0dB"}, {0.5f, L"0.0dB"}, {1.0f, L"15.0dB"}})
            rows.push_back({id, index, v, text});
    for (const char* id : {"PreEQ", "PostEQ"})
        for (const auto& [v, text] :
             {std::pair{0.0f, L"500.0Hz"}, {0.5f, L"4250.0Hz"}, {1.0f, L"8000.0Hz"}, {3.0f, L"8000.0Hz"}})
            rows.push_back({id, 2, v, text});
    // No unit.
    for (int32_t index = 0; index < 5; ++index)
        for (const auto& [v, text] : {std::pair{0.0f, L"-15.0"}, {0.5f, L"0.0"}, {1.0f, L"15.0"}})
            rows.push_back({"GraphicalEQ7", index, v, text});
    for (int32_t index : {0, 1, 3, 5, 6})
        for (const auto& [v, text] : {std::pair{0.0f, L"-18.0dB"}, {0.5f, L"0.0dB"}, {1.0f, L"18.0dB"}})
            rows.push_back({"PQ4Tellan", index, v, text});
    for (const auto& [v, text] : {std::pair{0.0f, L"100Hz"}, {0.5f, L"850Hz"}, {1.0f, L"1600Hz"}, {-2.0f, L"100Hz"}})
        rows.push_back({"PQ4Tellan", 2, v, text});
    for (const auto& [v, text] : {std::pair{0.0f, L"500Hz"}, {0.5f, L"4250Hz"}, {1.0f, L"8000Hz"}})
        rows.push_back({"PQ4Tellan", 4, v, text});

    for (const Row& row : rows) {
        std::unique_ptr<IFxCommon> fx = make(row.id, {{row.index, row.value}});
        EXPECT_EQ(fx->getParameterText(row.index), row.text) << row.id << " " << row.index << " = " << row.value;
    }
}

// Every index of a new instance, as the page first shows it.
TEST_F(ToneEQ, DefaultTexts) {
    const struct {
        const char* id;
        std::vector<std::wstring> texts;
    } rows[] = {
        {"VESK.EQ10",
         {L"+0.00dB", L"+0.00dB", L"+0.00dB", L"+0.00dB", L"+0.00dB", L"+0.00dB", L"+0.00dB", L"+0.00dB", L"+0.00dB",
          L"+0.00dB", L"+0.00dB", L"6.98Hz", L"29750Hz"}},
        {"PreEQ", {L"0.0dB", L"0.0dB", L"4250.0Hz", L"0.0dB"}},
        {"PQ4Tellan", {L"0.0dB", L"0.0dB", L"850Hz", L"0.0dB", L"4250Hz", L"0.0dB", L"0.0dB"}},
    };
    for (const auto& row : rows) {
        std::unique_ptr<IFxCommon> fx = make(row.id);
        for (size_t i = 0; i < row.texts.size(); ++i)
            EXPECT_EQ(fx->getParameterText(static_cast<int32_t>(i)), row.texts[i]) << row.id << " " << i;
    }
}

// Knobs are limited at use (NaN as 0): a value past either end plays as that
// end, and is read back as given.
TEST_F(ToneEQ, ValuesOutsideTheRangePlayAsTheNearestEnd) {
    const struct {
        float given, plays;
    } values[] = {{-1.0f, 0.0f}, {2.0f, 1.0f}, {1e9f, 1.0f}, {kNaN, 0.0f}, {kInf, 1.0f}, {-kInf, 0.0f}};
    for (const std::string& id : kIds) {
        const int32_t count = make(id)->getNumParameters();
        for (int32_t index = 0; index < count; ++index)
            for (const auto& v : values) {
                std::unique_ptr<IFxCommon> fx = make(id, {{index, v.given}});
                const float stored = fx->getParameter(index);
                EXPECT_TRUE(stored == v.given || (std::isnan(stored) && std::isnan(v.given))) << id << " " << index;
                EXPECT_EQ(impulseResponse(id, {{index, v.given}}, 4096), impulseResponse(id, {{index, v.plays}}, 4096))
                    << id << " parameter " << index << " = " << v.given;
            }
    }
}

TEST_F(ToneEQ, BadIndicesAndEmptyBlocks) {
    for (const std::string& id : kIds) {
        std::unique_ptr<IFxCommon> fx = make(id);
        const int32_t count = fx->getNumParameters();
        for (int32_t bad : {-1, count, 1000}) {
            fx->setParameter(bad, 0.9f);
            EXPECT_EQ(fx->getParameter(bad), 0.0f) << id << " " << bad;
            EXPECT_EQ(fx->getParameterText(bad), L"0.0") << id << " " << bad;
        }
        EXPECT_EQ(fx->getParameterName(0), L"0") << id;
        EXPECT_EQ(fx->getParameterName(count - 1), std::to_wstring(count - 1)) << id;

        // Zero frames touch nothing and change nothing that follows.
        std::unique_ptr<IFxCommon> plain = make(id, {{0, 0.9f}});
        fx->setParameter(0, 0.9f);
        enable(*fx);
        enable(*plain);
        float in = 0.25f, out = 7.0f, dry = 0.25f;
        float* ins[] = {&in};
        float* outs[] = {&out};
        float* aux[] = {&dry};
        fx->processBlock(FxBlock{1, 0, ins, outs, aux});
        EXPECT_EQ(out, 7.0f) << id;
        EXPECT_EQ(in, 0.25f) << id;
        const std::vector<float> x = pluck(110.0, 44100.0, 4096);
        EXPECT_EQ(renderMono(*fx, x), renderMono(*plain, x)) << id;
    }
}

// A rate change redesigns every band and corner filter without clearing
// their state: a note that plays through it moves smoothly onto the response
// designed for the new rate. Against that response's steady state, the first
// 10 ms stray by a few per cent (the state words met new coefficients); with
// the state cleared they would stray by 20 % and more of the note.
TEST_F(ToneEQ, RateChangeMidNoteKeepsTheFilterState) {
    const double f = 1000.0, amplitude = 0.5;
    for (const std::string& id : kIds) {
        // Every knob off its default, so every band and stage is in play.
        Settings settings;
        const int32_t count = make(id)->getNumParameters();
        for (int32_t i = 0; i < count; ++i)
            settings.push_back({i, i % 2 ? 0.8f : 0.3f});
        std::complex<double> designed48k;
        {
            SampleRateScope at48k(48000.0f);
            designed48k = complexResponse(impulseResponse(id, settings), f, 48000.0);
        }
        std::unique_ptr<IFxCommon> fx = make(id, settings);
        fx->setSampleRate(44100.0f);
        fx->sampleRateChanged();
        enable(*fx);
        double phase = 0.0;
        const auto note = [&](double rate, int frames) {
            std::vector<float> x(static_cast<size_t>(frames));
            for (float& s : x) {
                s = static_cast<float>(amplitude * std::sin(phase));
                phase += 2.0 * std::numbers::pi * f / rate;
            }
            return renderMono(*fx, x, 64);
        };
        note(44100.0, 22050);
        const double phaseAtChange = phase;
        fx->setSampleRate(48000.0f);
        fx->sampleRateChanged();
        const std::vector<float> after = note(48000.0, 9600);

        // The steady state at 48 kHz, and how far the output strays from it.
        const double settled = amplitude * std::abs(designed48k);
        const auto strayed = [&](size_t from, size_t to) {
            double worst = 0.0;
            for (size_t i = from; i < to; ++i) {
                const double w = phaseAtChange + 2.0 * std::numbers::pi * f / 48000.0 * static_cast<double>(i);
                worst = std::max(worst, std::abs(after[i] - settled * std::sin(w + std::arg(designed48k))));
            }
            return worst / settled;
        };
        EXPECT_LT(strayed(0, 480), 0.1) << id;
        EXPECT_LT(strayed(4800, 9600), 1e-3) << id;
    }
}

}  // namespace
