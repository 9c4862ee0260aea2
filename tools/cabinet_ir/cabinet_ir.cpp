// cabinet_ir OUTPUT_ROOT
//
// Renders the speaker-cabinet impulse responses of the cabinet simulation from
// design rules alone: every distinct cabinet is one row of the voice table
// below (speaker size and count, open or closed back, microphone place), and
// the voice decides a chain of second-order sections (speaker resonance,
// low-mid dip of an open back, mid scoop, presence, cone roll-off) plus, for
// the off-axis and distant places, delayed copies for the room. Each chain is
// rendered in double precision at every table rate, faded, levelled and
// written as float literals that round-trip exactly.
//
// Writes dsp/framework/data/CabinetImpulses<rate>.cpp and docs/cabinets.md
// under OUTPUT_ROOT. Deterministic: the same sources give the same files.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/framework/CabinetLayout.h"

namespace {

using cabinet_layout::kRates;
using cabinet_layout::RateLayout;

// Mean passband magnitude every response is scaled to: about the gain of a
// recorded cabinet response normalised to a peak sample of 1. Change it here
// and regenerate, never in the data.
constexpr double kPassbandMeanDb = 12.0;

// The passband over which the level is taken: 1/12-octave points.
constexpr double kLevelLowHz = 100.0;
constexpr double kLevelHighHz = 5000.0;

// A section whose frequency reaches this share of the rate is left out there.
constexpr double kHighestShareOfRate = 0.45;

// The share of the used length faded out with a half cosine.
constexpr double kFadeShare = 0.2;

enum class Back { Open, Closed };
enum class Mic { CapCentre, ConeEdge, OffAxis, Distant };

struct Voice {
    int entry;  // the cabinet index that first plays this row
    int sizeInch;
    int count;
    Back back;
    Mic mic;
    bool neutral;  // one entry serving clean combos and high-gain heads alike
    const char* note;
};

// One row per distinct response, in row order (cabinet_layout::responseRow).
const Voice kVoices[] = {
    {1, 10, 4, Back::Open, Mic::ConeEdge, false, "entry 0 plays it too"},
    {2, 12, 1, Back::Open, Mic::CapCentre, false, ""},
    {3, 12, 4, Back::Closed, Mic::ConeEdge, false, "ampPlexi, ampLaneyGH50"},
    {4, 12, 2, Back::Open, Mic::OffAxis, false, "also entry 5"},
    {6, 12, 4, Back::Closed, Mic::CapCentre, false, "designer cabinet code"},
    {7, 10, 1, Back::Open, Mic::ConeEdge, false, ""},
    {8, 10, 2, Back::Open, Mic::CapCentre, false, ""},
    {9, 12, 4, Back::Closed, Mic::Distant, false, "designer cabinet code"},
    {10, 15, 1, Back::Open, Mic::ConeEdge, false, ""},
    {11, 12, 4, Back::Closed, Mic::CapCentre, false, "ampRectifierYarvo"},
    {12, 12, 4, Back::Closed, Mic::ConeEdge, false, "ampRectifier, ampENGLTellan"},
    {13, 12, 2, Back::Closed, Mic::OffAxis, false, ""},
    {14, 8, 1, Back::Open, Mic::CapCentre, false, ""},
    {15, 12, 2, Back::Open, Mic::Distant, false, "designer cabinet code"},
    {16, 10, 4, Back::Closed, Mic::ConeEdge, false, ""},
    {17, 12, 1, Back::Closed, Mic::OffAxis, false, ""},
    {18, 12, 2, Back::Open, Mic::CapCentre, false, "ampAC30TB, ampDrZ"},
    {19, 10, 4, Back::Open, Mic::CapCentre, false, "ampBassman (347 taps at 44100, 250 at 32000)"},
    {20, 12, 4, Back::Closed, Mic::ConeEdge, false, "ampJCM800, ampENGLMarrik, ampEVHMarrik, Gurus channels"},
    {21, 15, 2, Back::Open, Mic::Distant, false, ""},
    {22, 12, 2, Back::Closed, Mic::ConeEdge, true, "ampPoweramp"},
    {23, 12, 2, Back::Open, Mic::ConeEdge, false, "ampJC120"},
    {24, 12, 4, Back::Closed, Mic::OffAxis, false, "ampJCM900"},
    {25, 12, 2, Back::Closed, Mic::CapCentre, true, "ampBogner, ampAD30"},
    {26, 12, 1, Back::Open, Mic::OffAxis, false, ""},
    {27, 12, 1, Back::Open, Mic::ConeEdge, false, "ampDeluxe57"},
    {28, 12, 2, Back::Open, Mic::OffAxis, false, "ampJC120Tellan"},
    {29, 12, 4, Back::Closed, Mic::Distant, false, ""},
    {30, 12, 2, Back::Open, Mic::CapCentre, false, "ampTwin"},
    {31, 10, 1, Back::Open, Mic::Distant, false, ""},
    {32, 12, 2, Back::Closed, Mic::ConeEdge, true, "ampTwinYarvo, ampENGL, ampEVH"},
    {33, 12, 1, Back::Open, Mic::CapCentre, false, "ampDeluxe65"},
    {34, 12, 4, Back::Closed, Mic::OffAxis, false, "designer cabinet code"},
    {35, 10, 2, Back::Open, Mic::OffAxis, false, ""},
    {36, 15, 1, Back::Closed, Mic::ConeEdge, false, ""},
    {37, 10, 4, Back::Open, Mic::Distant, false, ""},
    {38, 12, 2, Back::Open, Mic::ConeEdge, false, "ampMatchlessDC30"},
    {39, 12, 4, Back::Closed, Mic::CapCentre, false, "ampHiwatt103"},
    {40, 12, 1, Back::Closed, Mic::CapCentre, false, "designer cabinet code"},
    {41, 12, 2, Back::Closed, Mic::Distant, false, "designer cabinet code"},
    {42, 12, 4, Back::Closed, Mic::OffAxis, false, "designer cabinet code"},
    {43, 8, 1, Back::Open, Mic::OffAxis, false, "designer cabinet code"},
    {44, 10, 2, Back::Closed, Mic::ConeEdge, false, "designer cabinet code"},
    {45, 15, 4, Back::Closed, Mic::ConeEdge, false, "designer cabinet code"},
    {46, 12, 1, Back::Open, Mic::Distant, false, "designer cabinet code"},
    {47, 12, 2, Back::Open, Mic::OffAxis, false, "designer cabinet code"},
    {48, 12, 4, Back::Closed, Mic::ConeEdge, false, "designer cabinet code"},
};
static_assert(std::size(kVoices) == cabinet_layout::kResponses);

enum class Kind { HighPass, LowPass, Peak };

struct Section {
    Kind kind;
    const char* role;
    double freq;
    double gainDb;
    double q;
};

struct Reflection {
    double delayMs;
    double gain;
};

struct Design {
    std::vector<Section> sections;
    std::vector<Reflection> reflections;
};

// A small fixed-seed generator: each row draws its own spread of the
// parameters inside the ranges its voice allows.
class Spread {
public:
    explicit Spread(unsigned row) : state_(0x2545F491u ^ (row * 0x9E3779B9u)) { next(); }
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 16777216.0;
    }
    // A value in [lo, hi], rounded to `step` so that the printed design is
    // the design used.
    double in(double lo, double hi, double step) {
        const double v = lo + (hi - lo) * next();
        return std::clamp(std::round(v / step) * step, lo, hi);
    }

private:
    unsigned state_;
};

const char* micName(Mic m) {
    switch (m) {
    case Mic::CapCentre: return "cap centre";
    case Mic::ConeEdge: return "cone edge";
    case Mic::OffAxis: return "off-axis";
    case Mic::Distant: return "distant";
    }
    return "";
}

Design designVoice(const Voice& v, unsigned row) {
    Spread s(row);
    Design d;
    const bool closed = v.back == Back::Closed;

    // Speaker resonance: bigger cones sit lower; a closed box stiffens the
    // air behind the cone and peaks the resonance (higher Q).
    double hpLo = 0, hpHi = 0;
    switch (v.sizeInch) {
    case 15: hpLo = 70; hpHi = 80; break;
    case 12: hpLo = 80; hpHi = 95; break;
    case 10: hpLo = 92; hpHi = 108; break;
    default: hpLo = 105; hpHi = 120; break;
    }
    const double hpQ = v.neutral ? s.in(1.05, 1.15, 0.01) : closed ? s.in(1.2, 1.4, 0.01) : s.in(0.8, 1.0, 0.01);
    d.sections.push_back({Kind::HighPass, "speaker resonance", s.in(hpLo, hpHi, 1), 0.0, hpQ});

    // Open backs: the rear wave cancels part of the low mids.
    if (!closed) {
        const double lo = v.count >= 4 ? 150 : v.count == 2 ? 190 : 240;
        d.sections.push_back(
            {Kind::Peak, "low-mid dip", s.in(lo, lo + 100, 1), s.in(-5.0, -2.0, 0.1), s.in(1.0, 1.6, 0.01)});
    }

    // Mid scoop: deepest for the closed multi-speaker boxes of high-gain heads.
    const double scoop = v.neutral ? s.in(-2.5, -1.5, 0.1) : closed && v.count >= 4 ? s.in(-5.0, -3.0, 0.1)
                                                                                      : s.in(-3.0, -1.0, 0.1);
    d.sections.push_back({Kind::Peak, "mid scoop", s.in(400, 900, 1), scoop, s.in(0.7, 1.5, 0.01)});

    // Presence: strongest and highest with the microphone on the cap.
    double lpLo = 0, lpHi = 0;
    switch (v.mic) {
    case Mic::CapCentre:
        d.sections.push_back({Kind::Peak, "presence", s.in(3200, 4000, 10), s.in(5.0, 6.0, 0.1), s.in(1.6, 2.5, 0.01)});
        d.sections.push_back({Kind::Peak, "presence", s.in(1500, 2000, 10), s.in(2.0, 3.0, 0.1), s.in(1.0, 1.6, 0.01)});
        lpLo = 6500;
        lpHi = 7500;
        break;
    case Mic::ConeEdge:
        d.sections.push_back({Kind::Peak, "presence", s.in(2200, 3000, 10), s.in(3.0, 4.5, 0.1), s.in(1.2, 2.0, 0.01)});
        lpLo = 5500;
        lpHi = 6500;
        break;
    case Mic::OffAxis:
        d.sections.push_back({Kind::Peak, "presence", s.in(1500, 2500, 10), s.in(2.0, 3.0, 0.1), s.in(1.0, 1.5, 0.01)});
        lpLo = 5000;
        lpHi = 6000;
        break;
    case Mic::Distant:
        d.sections.push_back({Kind::Peak, "presence", s.in(1500, 2000, 10), s.in(2.0, 2.5, 0.1), s.in(1.0, 1.3, 0.01)});
        lpLo = 4500;
        lpHi = 5500;
        break;
    }
    // Small cones break up higher, big ones lower.
    const double shift = v.sizeInch <= 10 ? 400 : v.sizeInch >= 15 ? -400 : 0;
    const double corner = std::clamp(s.in(lpLo, lpHi, 10) + shift, 4500.0, 7500.0);
    d.sections.push_back({Kind::LowPass, "cone roll-off", corner, 0.0, 0.7});
    d.sections.push_back({Kind::LowPass, "cone roll-off", corner, 0.0, 1.0});
    const double dip = std::clamp(corner + s.in(1800, 2600, 10), 7000.0, 10000.0);
    d.sections.push_back({Kind::Peak, "cone break-up dip", dip, s.in(-12.0, -6.0, 0.1), s.in(1.4, 2.0, 0.01)});

    // The room: a floor or wall copy off-axis, two copies at a distance.
    if (v.mic == Mic::OffAxis)
        d.reflections.push_back({s.in(0.3, 0.9, 0.01), s.in(0.1, 0.2, 0.01)});
    if (v.mic == Mic::Distant) {
        d.reflections.push_back({s.in(0.8, 1.5, 0.01), s.in(0.15, 0.3, 0.01)});
        d.reflections.push_back({s.in(1.6, 2.5, 0.01), s.in(0.1, 0.2, 0.01)});
    }
    return d;
}

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double s1 = 0, s2 = 0;
    double step(double x) {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// The biquad cookbook forms, A = 10^(dB/40) as the project's biquad takes it.
Biquad designSection(const Section& sec, double fs) {
    const double w0 = 2.0 * std::numbers::pi * sec.freq / fs;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * sec.q);
    const double A = std::pow(10.0, sec.gainDb / 40.0);
    Biquad b;
    double a0 = 1;
    switch (sec.kind) {
    case Kind::Peak:
        a0 = 1 + alpha / A;
        b.b0 = (1 + alpha * A) / a0;
        b.b1 = -2 * cw / a0;
        b.b2 = (1 - alpha * A) / a0;
        b.a1 = -2 * cw / a0;
        b.a2 = (1 - alpha / A) / a0;
        break;
    case Kind::LowPass:
        a0 = 1 + alpha;
        b.b0 = b.b2 = A * (1 - cw) / 2 / a0;
        b.b1 = A * (1 - cw) / a0;
        b.a1 = -2 * cw / a0;
        b.a2 = (1 - alpha) / a0;
        break;
    case Kind::HighPass:
        a0 = 1 + alpha;
        b.b0 = b.b2 = A * (1 + cw) / 2 / a0;
        b.b1 = -A * (1 + cw) / a0;
        b.a1 = -2 * cw / a0;
        b.a2 = (1 - alpha) / a0;
        break;
    }
    return b;
}

double magnitudeDb(const std::vector<double>& h, double f, double fs) {
    // Phasor recurrence in double: accurate to far below the data's float
    // rounding over a few thousand taps.
    const double w = 2.0 * std::numbers::pi * f / fs;
    const double c = std::cos(w), s = -std::sin(w);
    double pr = 1, pi = 0, re = 0, im = 0;
    for (double v : h) {
        re += v * pr;
        im += v * pi;
        const double nr = pr * c - pi * s;
        pi = pr * s + pi * c;
        pr = nr;
    }
    return 10.0 * std::log10(re * re + im * im);
}

double passbandMeanDb(const std::vector<double>& h, double fs) {
    double sum = 0;
    int count = 0;
    for (int k = 0;; ++k) {
        const double f = kLevelLowHz * std::pow(2.0, k / 12.0);
        if (f > kLevelHighHz * (1 + 1e-9))
            break;
        sum += magnitudeDb(h, f, fs);
        ++count;
    }
    return sum / count;
}

std::vector<double> render(const Design& d, const RateLayout& layout) {
    const double fs = layout.rate;
    const int used = layout.usedLength;
    std::vector<Biquad> chain;
    for (const Section& sec : d.sections)
        if (sec.freq < kHighestShareOfRate * fs)
            chain.push_back(designSection(sec, fs));
    std::vector<double> dry(used);
    for (int n = 0; n < used; ++n) {
        double x = n == 0 ? 1.0 : 0.0;
        for (Biquad& b : chain)
            x = b.step(x);
        dry[n] = x;
    }
    // Delayed copies, fractional delays by linear interpolation.
    std::vector<double> h = dry;
    for (const Reflection& r : d.reflections) {
        const double delay = r.delayMs * 1e-3 * fs;
        const int whole = static_cast<int>(std::floor(delay));
        const double frac = delay - whole;
        for (int n = whole; n < used; ++n) {
            const double a = dry[n - whole];
            const double b = n - whole - 1 >= 0 ? dry[n - whole - 1] : 0.0;
            h[n] += r.gain * ((1 - frac) * a + frac * b);
        }
    }
    // Half-cosine fade over the last fifth of the used length.
    const int fade = static_cast<int>(std::lround(kFadeShare * used));
    const int start = used - fade;
    for (int n = start; n < used; ++n)
        h[n] *= 0.5 * (1.0 + std::cos(std::numbers::pi * (n - start + 1) / (fade + 1)));
    const double scale = std::pow(10.0, (kPassbandMeanDb - passbandMeanDb(h, fs)) / 20.0);
    for (double& v : h)
        v *= scale;
    return h;
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
        if (!out) {
            std::cerr << "cabinet_ir: cannot write " << temp << "\n";
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::cerr << "cabinet_ir: cannot rename to " << path << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

std::string formatFloat(float v) {
    if (v == 0.0f)
        return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::string renderSource(const RateLayout& layout, const std::vector<Design>& designs, bool& ok) {
    std::ostringstream out;
    out << "// Generated by tools/cabinet_ir from its voice table: do not edit, run scripts/regen-data.\n"
        << "// Cabinet impulse responses at " << layout.rate << " Hz: " << layout.usedLength
        << " rendered samples, zeros up to " << layout.storedLength << ".\n"
        << "#include \"dsp/framework/CabinetImpulses.h\"\n\n"
        << "alignas(16) const float kCabinetImpulses" << layout.rate << "[cabinet_layout::kResponses]["
        << layout.storedLength << "] = {\n";
    for (size_t row = 0; row < designs.size(); ++row) {
        const std::vector<double> h = render(designs[row], layout);
        out << "    // row " << row << ", entry " << kVoices[row].entry << "\n    {";
        for (size_t n = 0; n < h.size(); ++n) {
            const float v = static_cast<float>(h[n]);
            if (!std::isfinite(v)) {
                std::cerr << "cabinet_ir: entry " << kVoices[row].entry << " at " << layout.rate
                          << " Hz is not finite\n";
                ok = false;
            }
            out << (n % 8 == 0 ? "\n        " : " ") << formatFloat(v) << ",";
        }
        out << "\n    },\n";
    }
    out << "};\n";
    return out.str();
}

std::string kindName(Kind k) {
    switch (k) {
    case Kind::HighPass: return "high-pass";
    case Kind::LowPass: return "low-pass";
    case Kind::Peak: return "peak";
    }
    return "";
}

std::string renderDocs(const std::vector<Design>& designs) {
    std::ostringstream out;
    out << "# Cabinet impulse responses\n\n"
        << "Generated by `tools/cabinet_ir` (run `scripts/regen-data`); do not edit by hand.\n\n"
        << "Every response is rendered from the voice and sections below at 22050, 32000, 44100, 48000,\n"
        << "88200 and 96000 Hz in double precision, with the same description at every rate (a section\n"
        << "at or above 0.45 of the rate is left out there). The last 20 % of the rendered length is\n"
        << "faded with a half cosine, and each response is scaled so that its mean magnitude at\n"
        << "1/12-octave points from 100 Hz to 5 kHz is +" << static_cast<int>(kPassbandMeanDb)
        << " dB. Sections use the biquad cookbook forms with\n"
        << "A = 10^(dB/40); the two cone roll-off low-passes share one corner (Q 0.7 and 1.0).\n"
        << "Reflections are delayed copies of the section chain's response, by linear interpolation.\n\n"
        << "Entry 0 (\"CabNone\") plays entry 1 (\"Bassman59\"), and entry 5 plays entry 4. Entries\n"
        << "2-48 are named \"noname\".\n\n";
    char buf[256];
    for (size_t row = 0; row < designs.size(); ++row) {
        const Voice& v = kVoices[row];
        std::snprintf(buf, sizeof buf, "## Entry %d\n\n%dx%d inch, %s back, %s%s.%s%s\n\n", v.entry, v.count,
                      v.sizeInch, v.back == Back::Open ? "open" : "closed", micName(v.mic),
                      v.neutral ? ", neutral voice" : "", *v.note ? " Used by: " : "", v.note);
        out << buf;
        out << "| section | kind | Hz | dB | Q |\n|---|---|---|---|---|\n";
        for (const Section& s : designs[row].sections) {
            std::snprintf(buf, sizeof buf, "| %s | %s | %.0f | %.1f | %.2f |\n", s.role, kindName(s.kind).c_str(),
                          s.freq, s.gainDb, s.q);
            out << buf;
        }
        for (const Reflection& r : designs[row].reflections) {
            std::snprintf(buf, sizeof buf, "| reflection | delayed copy | %.2f ms | gain %.2f | |\n", r.delayMs,
                          r.gain);
            out << buf;
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: cabinet_ir OUTPUT_ROOT\n";
        return 2;
    }
    std::setlocale(LC_ALL, "C");
    const std::filesystem::path root = argv[1];
    std::vector<Design> designs;
    for (unsigned row = 0; row < std::size(kVoices); ++row)
        designs.push_back(designVoice(kVoices[row], row));

    bool ok = true;
    for (const RateLayout& layout : kRates) {
        const std::string text = renderSource(layout, designs, ok);
        ok = writeFile(root / ("dsp/framework/data/CabinetImpulses" + std::to_string(layout.rate) + ".cpp"), text) &&
             ok;
    }
    ok = writeFile(root / "docs/cabinets.md", renderDocs(designs)) && ok;
    return ok ? 0 : 1;
}
