#include "Cp1251.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Utf8, NextCodePointAndMalformedBytes) {
    struct Case {
        std::string bytes;
        std::vector<char32_t> points; // kBadUtf8 for each byte that starts no character
    };
    const char32_t bad = cp1251::kBadUtf8;
    const std::vector<Case> cases = {
        {"a", {U'a'}},
        {"\xD0\x9A\xD1\x80", {0x041A, 0x0440}},     // "Кр"
        {"\xE2\x84\x96", {0x2116}},                 // "№"
        {"\xF0\x9F\x98\x80", {0x1F600}},            // beyond the BMP
        {"\x80x", {bad, U'x'}},                     // a stray continuation byte
        {"\xD0", {bad}},                            // cut off at the end
        {"\xD0x", {bad, U'x'}},                     // cut off by a plain byte
        {"\xC0\x80", {bad, bad}},                   // overlong NUL
        {"\xE0\x80\xAF", {bad, bad, bad}},          // overlong '/'
        {"\xED\xA0\x80", {bad, bad, bad}},          // a surrogate half
        {"\xF4\x90\x80\x80", {bad, bad, bad, bad}}, // past U+10FFFF
        {"\xFF", {bad}},
        {"\xCA\xF0", {bad, bad}}, // Windows-1251 "Кр" is no UTF-8
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got;
        for (std::size_t i = 0; i < c.bytes.size();) got.push_back(cp1251::NextUtf8(c.bytes, i));
        EXPECT_EQ(got, c.points) << c.bytes;
    }
}

TEST(Utf8, FromUtf8MarksWhatTheCodePageLacks) {
    EXPECT_EQ(cp1251::FromUtf8("Кр\xE2\x84\x96 e2"), cp1251::Lit("Кр№ e2").str());
    EXPECT_EQ(cp1251::FromUtf8("é\xF0\x9F\x98\x80\x80"), "???");
    EXPECT_EQ(cp1251::ToUtf8(cp1251::FromUtf8("Ход №1: черные.")), "Ход №1: черные.");
}
