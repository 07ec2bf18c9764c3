// The four conversion commands against the stand-in clipboard: what the
// clipboard holds and what the tooltip says afterwards, on every path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "Commands.h"
#include "EngineTestSupport.h"
#include "TrayTestSupport.h"
#include "resource.h"

namespace {

const HWND kWindow = Fake<HWND>(0x5000);
constexpr UINT kId = 102;
constexpr UINT kRichText = 0xC0DE;  // another program's registered format
const std::string kReady = "Ready";
const std::string kNoData = "No Clipboard data available";
const std::string kRefused = "Failed to set Clipboard data";
const std::string kRefused8 = "failed to set Clipboard data";

struct Named {
    UINT id;
    const char* name;
    const char* done;
};
const Named kCommands[] = {
    {ID_CYR2TRA, "Cyr2Tra", "Converted Cyrillic to Transliteration"},
    {ID_CYR2LAT, "Cyr2Lat", "Converted Cyrillic to Lacinka"},
    {ID_LAT2CYR, "Lat2Cyr", "Converted Lacinka to Cyrillic"},
    {ID_LAT2TRA, "Lat2Tra", "Converted Lacinka to Transliteration"},
};
const Named& Command(UINT id) {
    for (const Named& c : kCommands) {
        if (c.id == id) return c;
    }
    throw std::logic_error("no such command");
}

// What the command should make of a text, from the converter itself given
// all the room it could need.
std::u16string Reference(UINT id, const std::u16string& in) {
    switch (id) {
    case ID_CYR2TRA: return Convert(&TextConverter::Cyr2Tra, in);
    case ID_CYR2LAT: return Convert(&TextConverter::Cyr2Lat, in);
    case ID_LAT2CYR: return Convert(&TextConverter::Lat2Cyr, in);
    default: return Convert(&TextConverter::Cyr2Tra, Convert(&TextConverter::Lat2Cyr, in));
    }
}

// ASCII text as CF_TEXT holds it; what the transliteration gives.
std::string Ascii(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

class CommandTest : public StubTest {
protected:
    void SetUp() override {
        StubTest::SetUp();
        icon_.Add();
    }
    void Run(UINT id) { RunConversion(id, kWindow, converter_, icon_); }
    // A fresh stand-in and icon, for tests that loop over cases.
    void Restart() {
        stub::Reset();
        icon_ = TrayIcon{kWindow, WM_TRAYNOTIFY, kId, Fake<HICON>(0x6000), "Ready"};
        icon_.Add();
    }
    // The tip in the record and as the shell shows it: they must agree.
    std::string Tip() {
        EXPECT_EQ(stub::ShownTip(kWindow, kId), icon_.szTip);
        return icon_.szTip;
    }

    TextConverter converter_;
    TrayIcon icon_{kWindow, WM_TRAYNOTIFY, kId, Fake<HICON>(0x6000), "Ready"};
};

// ---- Converting --------------------------------------------------------------

struct TextCase {
    UINT id;
    std::u16string in;
    const char* why;
};
const TextCase kTexts[] = {
    {ID_CYR2LAT, u"беларуская мова", "a phrase"},
    {ID_CYR2LAT, u"Шчаслівы шлях, Ёжык!\r\nЯк справы?", "two lines"},
    {ID_LAT2CYR, u"Biełaruś, mova", "a phrase"},
    {ID_LAT2CYR, u"Žyccio i ŭsio", "diacritics"},
    {ID_CYR2TRA, u"Прывітанне, свет", "a phrase"},
    {ID_CYR2TRA, u"ЎЁІ ўёі", "letters outside Russian"},
    {ID_LAT2TRA, u"Ja viedaju, što hetа", "a phrase"},
    {ID_LAT2TRA, u"ś ć ń ź L dź", "first step grows: every letter gains a soft sign"},
    {ID_CYR2LAT, u"я", "one letter that becomes two"},
    {ID_CYR2LAT, u"щ", "щ becomes two letters"},
    {ID_CYR2TRA, u"яя", "every letter doubles"},
    {ID_LAT2CYR, u"L", "one letter that becomes two"},
    {ID_CYR2LAT, u"Hello", "nothing to convert"},
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << Command(c.id).name << ": " << c.why; }

class Converting : public CommandTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(Converting, ReplacesEverythingWithTheConvertedText) {
    const TextCase& c = GetParam();
    stub::PutUnicodeText(c.in);
    stub::PutClipboardData(kRichText, "{\\rtf1 formatted}");
    Run(c.id);
    const std::u16string want = Reference(c.id, c.in);
    EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{CF_UNICODETEXT}) << "other formats are gone";
    EXPECT_EQ(stub::ClipboardUnicodeText(), want) << Describe(stub::ClipboardUnicodeText())
                                                   << " want " << Describe(want);
    EXPECT_EQ(Tip(), Command(c.id).done);
    EXPECT_EQ(stub::ClipboardOwner(), kWindow);
    EXPECT_EQ(stub::OpenCount(), 1);
    EXPECT_EQ(stub::CloseCount(), 1);
    EXPECT_EQ(stub::CallsTo("OpenClipboard")[0].args[0], stub::Arg(kWindow));
}

INSTANTIATE_TEST_SUITE_P(Texts, Converting, ::testing::ValuesIn(kTexts),
                         [](const auto& info) {
                             std::string name = std::string(Command(info.param.id).name) + "_";
                             for (const char* p = info.param.why; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Results that double the text: with room for 2·n units and the NUL they
// fit; with only 2·n they would go back unconverted under the success text.
TEST_F(CommandTest, ResultsTwiceAsLongAsTheTextFit) {
    struct Case {
        UINT id;
        std::u16string in;
        std::u16string want;
    };
    const Case kCases[] = {
        {ID_CYR2LAT, u"я", u"ja"},
        {ID_CYR2LAT, u"яя", u"jaja"},
        {ID_CYR2LAT, u"Щ", u"ŠČ"},
        {ID_CYR2TRA, u"ю", u"ju"},
        {ID_LAT2CYR, u"ś", u"сь"},
        {ID_LAT2TRA, u"ś", u"s'"},  // both steps at full length
        {ID_LAT2TRA, u"L", u"L'"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c.in));
        Restart();
        stub::PutUnicodeText(c.in);
        Run(c.id);
        EXPECT_EQ(stub::ClipboardUnicodeText(), c.want) << Describe(stub::ClipboardUnicodeText());
        EXPECT_EQ(Tip(), Command(c.id).done);
    }
}

TEST_F(CommandTest, BuffersHoldTwiceTheTextAndTheNulAndLat2TraTwiceThat) {
    const std::u16string text = u"яблык";  // n = 5
    struct Case {
        UINT id;
        std::vector<uintptr_t> sizes;  // wide buffer, [8-bit buffer], original kept
    };
    const Case kCases[] = {
        {ID_CYR2LAT, {22, 12}},
        {ID_LAT2CYR, {22, 12}},
        {ID_CYR2TRA, {22, 11, 12}},
        {ID_LAT2TRA, {42, 12}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Command(c.id).name);
        stub::Reset();
        stub::PutUnicodeText(text);
        Run(c.id);
        std::vector<uintptr_t> sizes;
        for (const stub::Call& call : stub::CallsTo("GlobalAlloc")) {
            EXPECT_EQ(call.args[0], GMEM_MOVEABLE);
            sizes.push_back(call.args[1]);
        }
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST_F(CommandTest, OnlyTheTextBeforeTheFirstNulIsRead) {
    stub::PutClipboardData(CF_UNICODETEXT, Utf16Bytes(std::u16string(u"я\0бяда\0", 7)));
    Run(ID_CYR2LAT);
    EXPECT_EQ(stub::ClipboardUnicodeText(), u"ja");
    EXPECT_EQ(stub::ClipboardBytes(CF_UNICODETEXT).substr(0, 6), Utf16Bytes(std::u16string(u"ja\0", 3)));
}

// Another program's data need not end in a NUL: the text ends with the
// object. (The stand-in puts bytes without a NUL right after each object.)
TEST_F(CommandTest, DataWithoutANulEndsWithItsObject) {
    struct Case {
        std::string bytes;
        std::u16string text;
        const char* why;
    };
    const Case kCases[] = {
        {Utf16Bytes(u"мяч"), u"мяч", "exactly the text"},
        {Utf16Bytes(u"мяч") + "x", u"мяч", "an odd byte after it"},
        {Utf16Bytes(u"я"), u"я", "one unit"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Restart();
        stub::PutClipboardData(CF_UNICODETEXT, c.bytes);
        Run(ID_CYR2LAT);
        EXPECT_EQ(stub::ClipboardUnicodeText(), Reference(ID_CYR2LAT, c.text))
            << Describe(stub::ClipboardUnicodeText());
        EXPECT_EQ(Tip(), "Converted Cyrillic to Lacinka");
    }
}

// ---- The 8-bit path of Cyr2Tra ---------------------------------------------

// "Прывітанне, свет! ЎўЁёІі №5" in Windows-1251, written out byte by byte.
const std::string k1251 =
    "\xCF\xF0\xFB\xE2\xB3\xF2\xE0\xED\xED\xE5, \xF1\xE2\xE5\xF2! \xA1\xA2\xA8\xB8\xB2\xB3 \xB9" "5";
const std::u16string k1251Text = u"Прывітанне, свет! ЎўЁёІі №5";

TEST_F(CommandTest, Cyr2TraConvertsWindows1251TextWhenThereIsNoUtf16) {
    stub::PutText(k1251);
    stub::PutClipboardData(kRichText, "{\\rtf1 formatted}");
    Run(ID_CYR2TRA);
    std::u16string want = Reference(ID_CYR2TRA, k1251Text);
    ASSERT_EQ(want.back(), u'5');
    ASSERT_EQ(want[want.size() - 2], u'№');  // passes through, and 1251 has it
    std::string bytes = Ascii(want.substr(0, want.size() - 2)) + "\xB9" "5";
    EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{CF_TEXT});
    EXPECT_EQ(stub::ClipboardText(), bytes);
    EXPECT_EQ(Tip(), "Converted Cyrillic to Transliteration");
    for (const stub::Call& set : stub::CallsTo("SetClipboardData")) {
        EXPECT_EQ(set.args[0], CF_TEXT) << "the wide buffer is never offered here";
    }
}

TEST_F(CommandTest, The8BitPathDecodesAs1251WithFlags0) {
    stub::PutText(k1251);
    Run(ID_CYR2TRA);
    const std::vector<stub::Call> decode = stub::CallsTo("MultiByteToWideChar");
    const std::vector<stub::Call> encode = stub::CallsTo("WideCharToMultiByte");
    ASSERT_EQ(decode.size(), 1u);
    ASSERT_EQ(encode.size(), 1u);
    EXPECT_EQ(decode[0].args[0], 1251u);
    EXPECT_EQ(decode[0].args[1], 0u);
    EXPECT_EQ(decode[0].args[2], k1251.size() + 1) << "the text and its NUL";
    EXPECT_EQ(encode[0].args[0], 1251u);
    EXPECT_EQ(encode[0].args[1], 0u);
    EXPECT_EQ(encode[0].args[4], 0u) << "no default character of ours";
}

TEST_F(CommandTest, The8BitPathReadsUpToTheNulOrTheObjectsEnd) {
    struct Case {
        std::string bytes;
        std::string want;
        const char* why;
    };
    const Case kCases[] = {
        {std::string("\xFF\0\xE1\xFF\0", 5), "ja", "text after the NUL is dropped"},
        {"\xEC\xFF\xF7", "miac", "no NUL at all"},
        {"\xFF", "ja", "one byte, no NUL, a result twice as long"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Restart();
        stub::PutClipboardData(CF_TEXT, c.bytes);
        Run(ID_CYR2TRA);
        EXPECT_EQ(stub::ClipboardText(), c.want);
        EXPECT_EQ(Tip(), "Converted Cyrillic to Transliteration");
    }
}

TEST_F(CommandTest, TheOtherCommandsReadNo8BitText) {
    for (UINT id : {ID_CYR2LAT, ID_LAT2CYR, ID_LAT2TRA}) {
        SCOPED_TRACE(Command(id).name);
        Restart();
        stub::PutText(k1251);
        const Clipboard before = TakeClipboard();
        Run(id);
        EXPECT_EQ(TakeClipboard(), before);
        EXPECT_EQ(Tip(), kNoData);
        EXPECT_EQ(stub::OpenCount(), 0);
    }
}

// ---- When the clipboard refuses the result ---------------------------------

struct RefusalCase {
    UINT id;
    bool bytesIn;       // the clipboard held CF_TEXT only
    int refuseUnicode;  // offers of each format refused
    int refuseText;
    std::vector<UINT> formats;  // afterwards
    bool original;              // the text put back unconverted
    std::string tip;
    const char* why;
};
const RefusalCase kRefusals[] = {
    {ID_CYR2LAT, false, 1, 0, {CF_UNICODETEXT}, true, kRefused, "the original text goes back"},
    {ID_LAT2CYR, false, 1, 0, {CF_UNICODETEXT}, true, kRefused, "the original text goes back"},
    {ID_LAT2TRA, false, 1, 0, {CF_UNICODETEXT}, true, kRefused, "the original text goes back"},
    {ID_CYR2TRA, false, 1, 0, {CF_TEXT}, false, "Converted Cyrillic to Transliteration",
     "8-bit text is offered instead"},
    {ID_CYR2TRA, false, 1, 1, {CF_UNICODETEXT}, true, kRefused, "both refused: the original back"},
    {ID_CYR2LAT, false, stub::kAlways, 0, {}, false, kRefused, "even the original is refused"},
    {ID_CYR2TRA, false, stub::kAlways, stub::kAlways, {}, false, kRefused,
     "both refused for good"},
    {ID_CYR2TRA, true, 0, 1, {CF_TEXT}, true, kRefused8, "the 8-bit original goes back"},
    {ID_CYR2TRA, true, 0, stub::kAlways, {}, false, kRefused8, "the 8-bit original is refused"},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << Command(c.id).name << ": " << c.why; }

class Refusing : public CommandTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusing, LeavesTheUsersTextOrTheConvertedTextAndSaysSo) {
    const RefusalCase& c = GetParam();
    const std::u16string text = u"Шчасце";
    if (c.bytesIn) {
        stub::PutText("\xD8\xF7\xE0\xF1\xF6\xE5");  // the same in 1251
    } else {
        stub::PutUnicodeText(text);
    }
    stub::PutClipboardData(kRichText, "{\\rtf1 formatted}");
    stub::RefuseFormat(CF_UNICODETEXT, c.refuseUnicode);
    stub::RefuseFormat(CF_TEXT, c.refuseText);
    Run(c.id);
    EXPECT_EQ(stub::ClipboardFormats(), c.formats);
    if (c.formats == std::vector<UINT>{CF_UNICODETEXT}) {
        EXPECT_EQ(stub::ClipboardUnicodeText(), c.original ? text : Reference(c.id, text));
    }
    if (c.formats == std::vector<UINT>{CF_TEXT}) {
        EXPECT_EQ(stub::ClipboardText(),
                  c.original ? "\xD8\xF7\xE0\xF1\xF6\xE5" : Ascii(Reference(c.id, text)));
    }
    EXPECT_EQ(Tip(), c.tip);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusing, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                             return std::string(Command(info.param.id).name) + "_" +
                                    std::to_string(info.index);
                         });

TEST_F(CommandTest, Cyr2TraOffers8BitTextOnlyWhenUtf16IsRefused) {
    stub::PutUnicodeText(u"Жыццё");
    Run(ID_CYR2TRA);
    std::vector<uintptr_t> offered;
    for (const stub::Call& set : stub::CallsTo("SetClipboardData")) offered.push_back(set.args[0]);
    EXPECT_EQ(offered, std::vector<uintptr_t>{CF_UNICODETEXT});
    EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{CF_UNICODETEXT});
}

TEST_F(CommandTest, The8BitFallbackShowsWhat1251LacksAsQuestionMarks) {
    stub::PutUnicodeText(u"Жыць ĺ 😀 №");
    stub::RefuseFormat(CF_UNICODETEXT, 1);
    Run(ID_CYR2TRA);
    const std::u16string converted = Reference(ID_CYR2TRA, u"Жыць ĺ 😀 №");
    ASSERT_EQ(converted.substr(converted.size() - 6), u"ĺ 😀 №") << "all three pass through";
    EXPECT_EQ(stub::ClipboardText(), Ascii(converted.substr(0, converted.size() - 6)) + "? ?? \xB9");
}

// ---- Nothing to convert, or nothing to be had: the clipboard stays --------

TEST_F(CommandTest, NoTextOnTheClipboardIsReportedWithoutOpeningIt) {
    struct Case {
        std::function<void()> put;
        const char* why;
    };
    const Case kCases[] = {
        {[] {}, "an empty clipboard"},
        {[] { stub::PutClipboardData(kRichText, "{\\rtf1 x}"); }, "only another format"},
    };
    for (const Case& c : kCases) {
        for (const Named& command : kCommands) {
            SCOPED_TRACE(std::string(c.why) + ", " + command.name);
            Restart();
            c.put();
            const Clipboard before = TakeClipboard();
            Run(command.id);
            EXPECT_EQ(TakeClipboard(), before);
            EXPECT_EQ(Tip(), kNoData);
            EXPECT_EQ(stub::OpenCount(), 0);
            EXPECT_EQ(stub::CloseCount(), 0);
        }
    }
}

// Each way the command can be stopped before the clipboard is changed.
struct StopCase {
    bool bytesIn;
    std::function<void()> arm;
    const char* why;
};
const StopCase kStops[] = {
    {false, [] { stub::HoldClipboard(true); }, "another program holds the clipboard"},
    {true, [] { stub::HoldClipboard(true); }, "another program holds the clipboard"},
    {false, [] { stub::FailGetClipboardData(true); }, "no data handle"},
    {true, [] { stub::FailGetClipboardData(true); }, "no data handle"},
    {false, [] { stub::FailGlobalLock(1); }, "the clipboard's data cannot be locked"},
    {true, [] { stub::FailGlobalLock(1); }, "the clipboard's data cannot be locked"},
    {false, [] { stub::PutUnicodeText(u""); }, "an empty text"},
    {false, [] { stub::PutClipboardData(CF_UNICODETEXT, Utf16Bytes(std::u16string(u"\0abc", 4))); },
     "a NUL first"},
    {false, [] { stub::PutClipboardData(CF_UNICODETEXT, ""); }, "an object of no bytes"},
    {false, [] { stub::PutClipboardData(CF_UNICODETEXT, "a"); }, "an object of one byte"},
    {true, [] { stub::PutText(""); }, "an empty 8-bit text"},
    {true, [] { stub::PutClipboardData(CF_TEXT, ""); }, "an 8-bit object of no bytes"},
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.why; }
void PrintTo(const Named& c, std::ostream* os) { *os << c.name; }

// Each stop with every command that can meet it: the 8-bit ones only Cyr2Tra.
std::vector<std::tuple<StopCase, Named>> Stops() {
    std::vector<std::tuple<StopCase, Named>> all;
    for (const StopCase& stop : kStops) {
        for (const Named& command : kCommands) {
            if (!stop.bytesIn || command.id == ID_CYR2TRA) all.emplace_back(stop, command);
        }
    }
    return all;
}

class Stopping : public CommandTest,
                 public ::testing::WithParamInterface<std::tuple<StopCase, Named>> {};

TEST_P(Stopping, LeavesClipboardAndTipAsTheyWere) {
    const auto& [stop, command] = GetParam();
    SCOPED_TRACE(stop.why);
    if (stop.bytesIn) {
        stub::PutText("\xFF\xE1\xEB\xFB\xEA");
    } else {
        stub::PutUnicodeText(u"яблык");
    }
    stub::PutClipboardData(kRichText, "{\\rtf1 formatted}");
    stop.arm();
    const Clipboard before = TakeClipboard();
    Run(command.id);
    EXPECT_EQ(TakeClipboard(), before);
    EXPECT_EQ(Tip(), kReady);
    EXPECT_EQ(stub::OpenCount(), 1);
    EXPECT_EQ(stub::CloseCount(), 1);
    EXPECT_TRUE(stub::CallsTo("EmptyClipboard").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Stopping, ::testing::ValuesIn(Stops()),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "_" +
                                    std::to_string(info.index);
                         });

// Every buffer in turn cannot be allocated, or cannot be locked.
TEST_F(CommandTest, ABufferThatCannotBeHadChangesNothing) {
    struct Way {
        const char* function;
        void (*arm)(int);
    };
    const Way kWays[] = {{"GlobalAlloc", stub::FailGlobalAlloc}, {"GlobalLock", stub::FailGlobalLock}};
    for (const Way& way : kWays) {
        for (const Named& command : kCommands) {
            for (bool bytesIn : {false, true}) {
                if (bytesIn && command.id != ID_CYR2TRA) continue;
                int tried = 0;
                // The first GlobalLock is the clipboard's own data: a case above.
                for (int nth = way.arm == stub::FailGlobalLock ? 2 : 1;; ++nth) {
                    SCOPED_TRACE(std::string(way.function) + " number " + std::to_string(nth) +
                                 " fails, " + command.name + (bytesIn ? ", 8-bit text" : ""));
                    Restart();
                    if (bytesIn) {
                        stub::PutText("\xFF\xE1\xEB\xFB\xEA");
                    } else {
                        stub::PutUnicodeText(u"яблык");
                    }
                    stub::PutClipboardData(kRichText, "{\\rtf1 formatted}");
                    const Clipboard before = TakeClipboard();
                    way.arm(nth);
                    Run(command.id);
                    if (stub::CallsTo(way.function).size() < static_cast<size_t>(nth)) break;
                    ++tried;
                    EXPECT_EQ(TakeClipboard(), before);
                    EXPECT_EQ(Tip(), kReady);
                    EXPECT_EQ(stub::CloseCount(), 1);
                    EXPECT_EQ(stub::LiveObjects(), 0u);
                    EXPECT_FALSE(stub::ClipboardOpen());
                    EXPECT_EQ(stub::Violations(), std::vector<std::string>{});
                }
                EXPECT_GE(tried, 2) << "every buffer: the wide one and the original's copy at least";
            }
        }
    }
}

// ---- The order of the ending ----------------------------------------------

TEST_F(CommandTest, TheStatusIsSetJustBeforeTheClipboardCloses) {
    struct Case {
        UINT id;
        bool bytesIn;
        int refuse;
    };
    const Case kCases[] = {{ID_CYR2LAT, false, 0}, {ID_CYR2LAT, false, 1},
                           {ID_CYR2TRA, false, 0}, {ID_CYR2TRA, true, 0}, {ID_CYR2TRA, true, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(Command(c.id).name) + (c.bytesIn ? " 8-bit" : "") +
                     (c.refuse ? " refused" : ""));
        Restart();
        if (c.bytesIn) {
            stub::PutText("\xFF");
            stub::RefuseFormat(CF_TEXT, c.refuse);
        } else {
            stub::PutUnicodeText(u"я");
            stub::RefuseFormat(CF_UNICODETEXT, c.refuse);
            stub::RefuseFormat(CF_TEXT, c.refuse);
        }
        Run(c.id);
        std::vector<std::string> names = stub::CallNames();
        // Buffers the clipboard did not take may be freed after it closed.
        while (!names.empty() && names.back() == "GlobalFree") names.pop_back();
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names[names.size() - 2], "Shell_NotifyIconA");
        EXPECT_EQ(names.back(), "CloseClipboard");
        EXPECT_EQ(stub::CallsTo("Shell_NotifyIconA").size(), 2u) << "the Add, then one status";
    }
}

// ---- Texts too large for 32-bit sizes ---------------------------------------

// A huge object that costs little memory: one page-aligned chunk filled
// with a pattern and mapped again and again, end to end.
class RepeatedMemory {
public:
    RepeatedMemory(size_t bytes, const std::string& pattern) : size_(bytes) {
        const size_t chunk = size_t{1} << 20;
        size_ = (bytes + chunk - 1) / chunk * chunk;
        fd_ = memfd_create("lunora-huge", 0);
        if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(chunk)) != 0) return;
        void* fill = mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (fill == MAP_FAILED) return;
        for (size_t i = 0; i < chunk; ++i) static_cast<char*>(fill)[i] = pattern[i % pattern.size()];
        munmap(fill, chunk);
        void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<char*>(base);
        for (size_t at = 0; at < size_; at += chunk) {
            if (mmap(base_ + at, chunk, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_, 0) ==
                MAP_FAILED) {
                munmap(base_, size_);
                base_ = nullptr;
                return;
            }
        }
    }
    ~RepeatedMemory() {
        if (base_) munmap(base_, size_);
        if (fd_ >= 0) close(fd_);
    }
    char* data() const { return base_; }

private:
    size_t size_;
    int fd_ = -1;
    char* base_ = nullptr;
};

TEST_F(CommandTest, ATextTooLargeForThirtyTwoBitSizesIsLeftAsItIs) {
    struct Case {
        UINT id;
        bool bytesIn;
        size_t n;           // units of text, no NUL
        uintptr_t asked;    // bytes asked for the wide buffer; 0: none asked
        const char* why;
    };
    // A conversion at most doubles the text, Lat2Tra's two quadruple it; the
    // wide buffer then needs (growth·n + 1)·2 bytes, at most 0xFFFFFFFF.
    const Case kCases[] = {
        {ID_LAT2TRA, false, 0x1FFFFFFF, 0xFFFFFFFA, "Lat2Tra: the largest that fits"},
        {ID_LAT2TRA, false, 0x20000000, 0, "Lat2Tra: one unit more"},
        {ID_CYR2TRA, true, 0x3FFFFFFF, 0xFFFFFFFE, "8-bit: the largest that fits"},
        {ID_CYR2TRA, true, 0x40000000, 0, "8-bit: one byte more"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Restart();
        const size_t bytes = c.bytesIn ? c.n : c.n * 2;
        RepeatedMemory memory(bytes, c.bytesIn ? std::string("\xFF") : Utf16Bytes(u"я"));
        if (!memory.data()) GTEST_SKIP() << "cannot map " << bytes << " bytes here";
        stub::PutClipboardMemory(c.bytesIn ? CF_TEXT : CF_UNICODETEXT, memory.data(), bytes);
        Run(c.id);
        std::vector<uintptr_t> asked;
        for (const stub::Call& call : stub::CallsTo("GlobalAlloc")) asked.push_back(call.args[1]);
        EXPECT_EQ(asked, c.asked ? std::vector<uintptr_t>{c.asked} : std::vector<uintptr_t>{});
        EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{c.bytesIn ? CF_TEXT : CF_UNICODETEXT});
        EXPECT_TRUE(stub::CallsTo("EmptyClipboard").empty());
        EXPECT_TRUE(stub::CallsTo("SetClipboardData").empty());
        EXPECT_EQ(Tip(), kReady);
        EXPECT_EQ(stub::CloseCount(), 1);
        stub::Reset();  // drops the object before its memory goes
    }
}

TEST_F(CommandTest, OtherIdsDoNothing) {
    stub::PutUnicodeText(u"я");
    const size_t before = stub::Calls().size();
    for (UINT id : {0u, 40001u, 40006u, 40007u, 40008u, 0xFFFFu}) {
        EXPECT_FALSE(IsConversionCommand(id)) << id;
        Run(id);
    }
    EXPECT_EQ(stub::Calls().size(), before);
    for (const Named& c : kCommands) EXPECT_TRUE(IsConversionCommand(c.id)) << c.name;
}

}  // namespace
