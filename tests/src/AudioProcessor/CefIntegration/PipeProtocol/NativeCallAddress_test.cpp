/*
 * Pins down how an address becomes a native call: the text between the prefix and the first
 * question mark is the name, and what follows the key and its equals sign is percent-decoded into
 * the parameter. One table covers calls and one list covers refused addresses. A random run then
 * compares the parser with the same split done by plain string search.
 */
#include "src/AudioProcessor/CefIntegration/PipeProtocol/NativeCallAddress.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace std::string_literals;
using zorv::pipe::kNativeCallPrefix;
using zorv::pipe::parseNativeCallAddress;

TEST(NativeCallAddress, NameAndDecodedParameter) {
    struct Row {
        std::string address;
        std::string name;
        std::string parameter;
    };
    // Only the first question mark splits, so "x?y=%3F" gives "x?y=?". An escape that is cut short
    // or has a wrong digit stays as it stands, and a plus is not turned into a space.
    const Row rows[] = {
        {"http://native/VeskPresets.GetBanksList?p=%7B%7D", "VeskPresets.GetBanksList", "{}"},
        {"http://native/A.b?p=%7B%22a%22%3A1%7D", "A.b", R"({"a":1})"},
        {"http://native/A.b?p=%7b%22A%22%3a1%7d", "A.b", R"({"A":1})"},  // either case of digit
        {"http://native/A.b?p=a+b%20c", "A.b", "a+b c"},
        {"http://native/A.b", "A.b", ""},
        {"http://native/A.b?p", "A.b", ""},
        {"http://native/A.b?p=", "A.b", ""},
        {"http://native/A.b?", "A.b", ""},
        {"http://native/A%2Eb?p=x", "A%2Eb", "x"},  // names are not decoded
        {"http://native/A.b?p=%zz%4", "A.b", "%zz%4"},
        {"http://native/A.b?p=%", "A.b", "%"},
        {"http://native/A.b?p=%4", "A.b", "%4"},
        {"http://native/A.b?p=a%00b", "A.b", "a\0b"s},  // the frame reader cuts it at the zero
        {"http://native/A.b?p=x?y=%3F", "A.b", "x?y=?"},
        {"http://native/A.b?q=%C3%A9", "A.b", "\u00e9"},  // any key letter
        {"http://native/", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        const auto call = parseNativeCallAddress(row.address);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->name, row.name);
        EXPECT_EQ(call->parameter, row.parameter);
    }
}

TEST(NativeCallAddress, OnlyAnAddressThatBeginsWithThePrefixIsACall) {
    for (const char* address : {"https://native/A.b", "file:///x?u=http://native/A.b", "xhttp://native/A.b",
                                "http://native", "HTTP://native/A.b", "http://nativeA.b", ""}) {
        EXPECT_FALSE(parseNativeCallAddress(address).has_value()) << address;
    }
}

// Random text from the page, each in an allocation of exactly its size so
// that a read past its end is caught by the address sanitizer.
TEST(NativeCallAddress, RandomAddressesGiveNoneOrAPairAndStayInsideTheText) {
    std::mt19937 random(17u);
    // The repeated percent sign makes escapes, whole and broken, come up often.
    const std::string alphabet = "%%%0123456789abcdefABCDEFzZ?=+&/.\x80\xc3\xa9\xff"s + '\0';
    auto randomText = [&](std::size_t length) {
        std::string text(length, '\0');
        for (char& c : text)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return text;
    };
    for (int run = 0; run < 3000; ++run) {
        const bool prefixed = run % 2 == 0;
        // The first four runs take a million bytes each, two with the prefix and two without.
        const std::size_t length =
            run < 4 ? 1000000 : std::uniform_int_distribution<std::size_t>(0, 40)(random);
        const std::string text = (prefixed ? std::string(kNativeCallPrefix) : "") + randomText(length);
        auto exact = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), exact.get());

        const auto call = parseNativeCallAddress(std::string_view(exact.get(), text.size()));
        ASSERT_EQ(call.has_value(), text.starts_with(kNativeCallPrefix)) << run;
        if (!call)
            continue;
        const std::string rest = text.substr(kNativeCallPrefix.size());
        // Without a question mark find gives npos, and substr then takes the whole rest as the
        // name.
        EXPECT_EQ(call->name, rest.substr(0, rest.find('?')));
        // Decoding turns three bytes into one and never adds any, so the rest is an upper bound.
        EXPECT_LE(call->parameter.size(), rest.size());
    }
}
