// Helpers for the tray tests: a fixture that gives each test a fresh Win32
// stand-in and checks afterwards that the program misused none of it, the
// four commands as the user knows them, and readable views of the clipboard
// and of the recorded calls.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "EngineTestSupport.h"
#include "Win32.h"
#include "Win32StubControl.h"

// A fresh stand-in per test. Afterwards, and wherever a test calls
// ExpectClean: no misuse seen, the clipboard not left open, and no memory
// object of the program's left over (every buffer freed or taken by the
// clipboard).
class StubTest : public ::testing::Test {
protected:
    void SetUp() override { stub::Reset(); }
    void TearDown() override { ExpectClean(); }
    static void ExpectClean();
};

// The conversion commands: their ids, menu names, conversions and the
// tooltip each shows when it has put its result on the clipboard.
struct TrayCommand {
    UINT id;
    const char* name;
    Conversion conversion;
    const char* done;
};
extern const TrayCommand kTrayCommands[4];
const TrayCommand& CommandFor(UINT id);
inline void PrintTo(const TrayCommand& c, std::ostream* os) { *os << c.name; }

// A test name from a case's words: letters and digits, the rest as '_'.
std::string NameFrom(std::string_view words);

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
// Text as Windows-1251 bytes, through the stand-in's code page.
std::string To1251(const std::u16string& text);

// A handle made up for a test: distinct, never dereferenced.
template <class Handle>
Handle Fake(uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

// The tip in the last record the shell was given; "" when there was none.
std::string LastTipShown();

namespace stub {
bool operator==(const PostMessageCall& a, const PostMessageCall& b);
void PrintTo(const PostMessageCall& c, std::ostream* os);
bool operator==(const RegisterHotKeyCall& a, const RegisterHotKeyCall& b);
void PrintTo(const RegisterHotKeyCall& c, std::ostream* os);
}  // namespace stub
