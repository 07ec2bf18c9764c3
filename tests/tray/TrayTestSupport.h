// Helpers for the tray tests: a fixture that gives each test a fresh Win32
// stand-in and checks afterwards that the program misused none of it, and
// readable views of the clipboard.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Win32.h"
#include "Win32StubControl.h"

// A fresh stand-in per test. Afterwards: no misuse seen, the clipboard not
// left open, and no memory object of the program's left over (every buffer
// freed or taken by the clipboard).
class StubTest : public ::testing::Test {
protected:
    void SetUp() override { stub::Reset(); }
    void TearDown() override {
        EXPECT_EQ(stub::Violations(), std::vector<std::string>{});
        EXPECT_FALSE(stub::ClipboardOpen()) << "the clipboard was left open";
        EXPECT_EQ(stub::LiveObjects(), 0u) << "a buffer was neither freed nor taken";
    }
};

// The clipboard's whole contents: every format and every byte of its object.
struct Clipboard {
    std::map<UINT, std::string> data;
    bool operator==(const Clipboard& other) const { return data == other.data; }
};
Clipboard TakeClipboard();
void PrintTo(const Clipboard& clipboard, std::ostream* os);

// The bytes of UTF-16 text as the clipboard holds it, without a NUL.
std::string Utf16Bytes(std::u16string_view text);
// UTF-16 text from such bytes, up to the first NUL.
std::u16string Utf16Text(std::string_view bytes);

// A handle made up for a test: distinct, never dereferenced.
template <class Handle>
Handle Fake(uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

// Calls since `from`, by name: what one action of the program did.
std::vector<std::string> NamesSince(size_t from);
