// datacompare EXPECTED ACTUAL [TOLERANCE]
//
// Compares two generated text files token by token: numbers must agree within
// an absolute tolerance (1e-7 by default), so that a different last bit from
// the maths library does not count; every other token must be identical.
// Comments (// to the end of the line) are skipped, so the measured figures a
// generator prints there may differ in their last digits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
    std::string text;
    int line;
};

std::vector<Token> tokenize(const std::string& path, bool& ok) {
    std::ifstream in(path);
    ok = static_cast<bool>(in);
    std::vector<Token> tokens;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const auto c = line.find("//"); c != std::string::npos)
            line.erase(c);
        std::string current;
        auto flush = [&] {
            if (!current.empty())
                tokens.push_back({current, number});
            current.clear();
        };
        for (char ch : line) {
            if (ch == ' ' || ch == '\t' || ch == ',' || ch == '{' || ch == '}' || ch == ';' || ch == '(' || ch == ')') {
                flush();
                if (ch != ' ' && ch != '\t')
                    tokens.push_back({std::string(1, ch), number});
            } else {
                current += ch;
            }
        }
        flush();
    }
    return tokens;
}

bool asNumber(std::string text, double& value) {
    if (!text.empty() && (text.back() == 'f' || text.back() == 'F') && text.find("0x") == std::string::npos)
        text.pop_back();
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: datacompare EXPECTED ACTUAL [TOLERANCE]\n";
        return 2;
    }
    const double tolerance = argc > 3 ? std::atof(argv[3]) : 1e-7;
    bool okA = false, okB = false;
    const auto a = tokenize(argv[1], okA);
    const auto b = tokenize(argv[2], okB);
    if (!okA || !okB) {
        std::cerr << "datacompare: cannot read " << (okA ? argv[2] : argv[1]) << "\n";
        return 2;
    }
    if (a.size() != b.size()) {
        std::cerr << "datacompare: " << argv[1] << " has " << a.size() << " tokens, " << argv[2] << " has " << b.size()
                  << "\n";
        return 1;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].text == b[i].text)
            continue;
        double x = 0, y = 0;
        if (asNumber(a[i].text, x) && asNumber(b[i].text, y) && std::fabs(x - y) <= tolerance)
            continue;
        std::cerr << "datacompare: line " << a[i].line << ": expected '" << a[i].text << "', generated '" << b[i].text
                  << "' (line " << b[i].line << ")\n";
        return 1;
    }
    return 0;
}
