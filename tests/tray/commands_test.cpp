// The four conversion commands against the stand-in clipboard: what the
// clipboard holds and what the tooltip says afterwards, on every path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "Commands.h"
#include "Messages.h"
#include "TrayTestSupport.h"
#include "resource.h"

namespace {

const HWND kWindow = Fake<HWND>(0x5000);
constexpr UINT kId = 102;
constexpr UINT kRichText = 0xC0DE;  // another program's registered format
const std::string kRich = "{\\rtf1 formatted}";
const std::string kReady = "Ready";
const std::string kNoData = "No Clipboard data available";
const std::string kRefused = "Failed to set Clipboard data";
const std::string kRefused8 = "failed to set Clipboard data";

// What the command should make of a text: the converter itself given all
// the room it could need.
std::u16string Reference(UINT id, const std::u16string& in) { return Convert(CommandFor(id).conversion, in); }

class CommandTest : public StubTest {
protected:
    void SetUp() override {
        StubTest::SetUp();
        icon_.Add();
    }
    void Run(UINT id, const RuleSet& rules = {}) { RunConversion(id, kWindow, converter_, rules, icon_); }
    // The tip in the record and as the shell was last told it: they agree.
    std::string Tip() {
        EXPECT_EQ(LastTipShown(), icon_.szTip);
        return icon_.szTip;
    }
    // A command that gave up, or found nothing to read, changed nothing but
    // the tip it was to show; it opened and closed the clipboard `opens` times.
    void ExpectLeftAlone(const Clipboard& before, const std::string& tip, int opens) {
        EXPECT_EQ(TakeClipboard(), before);
        EXPECT_EQ(Tip(), tip);
        EXPECT_EQ(stub::OpenCount(), opens);
        EXPECT_EQ(stub::CloseCount(), opens);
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
void PrintTo(const TextCase& c, std::ostream* os) { *os << CommandFor(c.id).name << ": " << c.why; }
std::string CaseName(const TextCase& c) { return std::string(CommandFor(c.id).name) + "_" + NameFrom(c.why); }

const TextCase kTexts[] = {
    {ID_CYR2LAT, u"беларуская мова", "a phrase"},
    {ID_CYR2LAT, u"Шчаслівы шлях, Ёжык!\r\nЯк справы?", "two lines"},
    {ID_LAT2CYR, u"Biełaruś, mova", "a phrase"},
    {ID_LAT2CYR, u"Žyccio i ŭsio", "diacritics"},
    {ID_CYR2TRA, u"Прывітанне, свет", "a phrase"},
    {ID_CYR2TRA, u"ЎЁІ ўёі", "letters outside Russian"},
    {ID_LAT2TRA, u"Ja viedaju, što hetа", "a phrase"},
    {ID_LAT2TRA, u"ś ć ń ź L dź", "first step grows: every letter gains a soft sign"},
    {ID_CYR2LAT, u"Hello", "nothing to convert"},
};

class Converting : public CommandTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(Converting, ReplacesEverythingWithTheConvertedText) {
    const TextCase& c = GetParam();
    stub::PutUnicodeText(c.in);
    stub::PutClipboardData(kRichText, kRich);
    Run(c.id);
    EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{CF_UNICODETEXT}) << "other formats are gone";
    EXPECT_EQ(stub::ClipboardUnicodeText(), Reference(c.id, c.in));
    EXPECT_EQ(Tip(), CommandFor(c.id).done);
    EXPECT_EQ(stub::ClipboardOwner(), kWindow);
    EXPECT_EQ(stub::OpenCount(), 1);
    EXPECT_EQ(stub::CloseCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Texts, Converting, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return CaseName(info.param); });

// With the standard rules asked for, every conversion that reads or writes
// lacinka follows them and says so in its status; the transliteration of
// Cyrillic has one rule set and says nothing more.
TEST_F(CommandTest, StandardRulesAreFollowedWhenAskedFor) {
    const RuleSet standard{true, true, false};
    const struct {
        UINT id;
        std::u16string in, want;
        const char* suffix;
    } kCases[] = {
        {ID_CYR2LAT, u"Я люблю сваю краіну", u"Ja lublu svaju krainu", " (standard)"},
        {ID_LAT2CYR, u"Biełaruś, siamja, śnieh", u"Беларусь, сям'я, снег", " (standard)"},
        {ID_LAT2TRA, u"siamja", u"siam'ia", " (standard)"},
        {ID_CYR2TRA, u"сям'я", u"siam'ia", ""},
    };
    for (const auto& c : kCases) {
        stub::PutUnicodeText(c.in);
        Run(c.id, standard);
        EXPECT_EQ(stub::ClipboardUnicodeText(), c.want) << CommandFor(c.id).done;
        EXPECT_EQ(Tip(), std::string(CommandFor(c.id).done) + c.suffix);
    }
}

// Results twice as long as the text: with room for 2·n units and the NUL
// they fit; with only 2·n they would go back unconverted under the success
// text.
struct DoublingCase {
    UINT id;
    std::u16string in;
    std::u16string want;
    const char* why;
};
void PrintTo(const DoublingCase& c, std::ostream* os) { *os << CommandFor(c.id).name << ": " << c.why; }

const DoublingCase kDoubling[] = {
    {ID_CYR2LAT, u"я", u"ja", "one letter"},
    {ID_CYR2LAT, u"яя", u"jaja", "two letters"},
    {ID_CYR2LAT, u"щ", u"šč", "shcha"},
    {ID_CYR2LAT, u"Щ", u"ŠČ", "capital shcha"},
    {ID_CYR2TRA, u"ю", u"ju", "one letter"},
    {ID_CYR2TRA, u"яя", u"jaja", "two letters"},
    {ID_LAT2CYR, u"ś", u"сь", "soft s"},
    {ID_LAT2CYR, u"L", u"ЛЬ", "capital L"},
    {ID_LAT2TRA, u"ś", u"s'", "both steps at full length"},
    {ID_LAT2TRA, u"L", u"L'", "capital L"},
};

class Doubling : public CommandTest, public ::testing::WithParamInterface<DoublingCase> {};

TEST_P(Doubling, TheResultFits) {
    const DoublingCase& c = GetParam();
    stub::PutUnicodeText(c.in);
    Run(c.id);
    EXPECT_EQ(stub::ClipboardUnicodeText(), c.want);
    EXPECT_EQ(Tip(), CommandFor(c.id).done);
}

INSTANTIATE_TEST_SUITE_P(Cases, Doubling, ::testing::ValuesIn(kDoubling), [](const auto& info) {
    return std::string(CommandFor(info.param.id).name) + "_" + NameFrom(info.param.why);
});

// Another program's data need not end in a NUL, and may go on after one:
// the text ends at the first NUL or with its object. (The stand-in puts
// bytes without a NUL right after each object.)
struct ReadCase {
    UINT format;
    std::string bytes;
    std::u16string text;  // what the command must read
    const char* why;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.why; }

const ReadCase kReads[] = {
    {CF_UNICODETEXT, Utf16Bytes(std::u16string(u"я\0бяда\0", 7)), u"я", "text after the NUL is dropped"},
    {CF_UNICODETEXT, Utf16Bytes(u"мяч"), u"мяч", "no NUL: exactly the text"},
    {CF_UNICODETEXT, Utf16Bytes(u"мяч") + "x", u"мяч", "no NUL: an odd byte after it"},
    {CF_UNICODETEXT, Utf16Bytes(u"я"), u"я", "no NUL: one unit"},
    {CF_TEXT, std::string("\xFF\0\xE1\xFF\0", 5), u"я", "8 bit: text after the NUL is dropped"},
    {CF_TEXT, "\xEC\xFF\xF7", u"мяч", "8 bit: no NUL at all"},
    {CF_TEXT, "\xFF", u"я", "8 bit: one byte, no NUL, a result twice as long"},
};

class Reading : public CommandTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reading, TheTextEndsAtItsNulOrItsObject) {
    const ReadCase& c = GetParam();
    stub::PutClipboardData(c.format, c.bytes);
    Run(ID_CYR2TRA);
    // The object put back is the converted text and its NUL, no more: the
    // clipboard copies every byte of it.
    const std::u16string want = Reference(ID_CYR2TRA, c.text);
    const std::string object = stub::ClipboardBytes(c.format);
    if (c.format == CF_UNICODETEXT) {
        EXPECT_EQ(Utf16Text(object), want);
        EXPECT_EQ(object, Utf16Bytes(want) + std::string(2, '\0'));
    } else {
        EXPECT_EQ(object, To1251(want) + '\0');
    }
    EXPECT_EQ(Tip(), CommandFor(ID_CYR2TRA).done);
}

INSTANTIATE_TEST_SUITE_P(Cases, Reading, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return NameFrom(info.param.why); });

// ---- The 8-bit path of Cyr2Tra ---------------------------------------------

// "Прывітанне, свет! ЎўЁёІі №5" in Windows-1251, written out byte by byte.
const std::string k1251 =
    "\xCF\xF0\xFB\xE2\xB3\xF2\xE0\xED\xED\xE5, \xF1\xE2\xE5\xF2! \xA1\xA2\xA8\xB8\xB2\xB3 \xB9" "5";
const std::u16string k1251Text = u"Прывітанне, свет! ЎўЁёІі №5";

// ASCII text as CF_TEXT holds it; what the transliteration gives.
std::string Ascii(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

TEST_F(CommandTest, Cyr2TraConvertsWindows1251TextWhenThereIsNoUtf16) {
    stub::PutText(k1251);
    stub::PutClipboardData(kRichText, kRich);
    Run(ID_CYR2TRA);
    const std::u16string want = Reference(ID_CYR2TRA, k1251Text);
    ASSERT_EQ(want.substr(want.size() - 2), u"№5") << "passes through, and 1251 has it";
    EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{CF_TEXT}) << "the wide buffer is never offered here";
    EXPECT_EQ(stub::ClipboardText(), Ascii(want.substr(0, want.size() - 2)) + "\xB9" "5");
    EXPECT_EQ(Tip(), "Converted Cyrillic to Transliteration");
}

TEST_F(CommandTest, The8BitFallbackShowsWhat1251LacksAsQuestionMarks) {
    stub::PutUnicodeText(u"Жыць ĺ 😀 №");
    stub::RefuseFormat(CF_UNICODETEXT, 1);
    Run(ID_CYR2TRA);
    const std::u16string converted = Reference(ID_CYR2TRA, u"Жыць ĺ 😀 №");
    ASSERT_EQ(converted.substr(converted.size() - 6), u"ĺ 😀 №") << "all three pass through";
    EXPECT_EQ(stub::ClipboardText(), Ascii(converted.substr(0, converted.size() - 6)) + "? ?? \xB9");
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
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << CommandFor(c.id).name << ": " << c.why; }

const RefusalCase kRefusals[] = {
    {ID_CYR2LAT, false, 1, 0, {CF_UNICODETEXT}, true, kRefused, "the original text goes back"},
    {ID_LAT2CYR, false, 1, 0, {CF_UNICODETEXT}, true, kRefused, "the original text goes back"},
    {ID_LAT2TRA, false, 1, 0, {CF_UNICODETEXT}, true, kRefused, "the original text goes back"},
    {ID_CYR2TRA, false, 1, 0, {CF_TEXT}, false, "Converted Cyrillic to Transliteration",
     "8-bit text is offered instead"},
    {ID_CYR2TRA, false, 1, 1, {CF_UNICODETEXT}, true, kRefused, "both refused: the original back"},
    {ID_CYR2LAT, false, stub::kAlways, 0, {}, false, kRefused, "even the original is refused"},
    {ID_CYR2TRA, false, stub::kAlways, stub::kAlways, {}, false, kRefused, "both refused for good"},
    {ID_CYR2TRA, true, 0, 1, {CF_TEXT}, true, kRefused8, "the 8-bit original goes back"},
    {ID_CYR2TRA, true, 0, stub::kAlways, {}, false, kRefused8, "the 8-bit original is refused"},
};

class Refusing : public CommandTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusing, LeavesTheUsersTextOrTheConvertedTextAndSaysSo) {
    const RefusalCase& c = GetParam();
    const std::u16string text = u"Шчасце";
    const std::string bytes = "\xD8\xF7\xE0\xF1\xF6\xE5";  // the same in 1251
    if (c.bytesIn) {
        stub::PutText(bytes);
    } else {
        stub::PutUnicodeText(text);
    }
    stub::PutClipboardData(kRichText, kRich);
    stub::RefuseFormat(CF_UNICODETEXT, c.refuseUnicode);
    stub::RefuseFormat(CF_TEXT, c.refuseText);
    Run(c.id);
    EXPECT_EQ(stub::ClipboardFormats(), c.formats);
    if (c.formats == std::vector<UINT>{CF_UNICODETEXT}) {
        EXPECT_EQ(stub::ClipboardUnicodeText(), c.original ? text : Reference(c.id, text));
    }
    if (c.formats == std::vector<UINT>{CF_TEXT}) {
        EXPECT_EQ(stub::ClipboardText(), c.original ? bytes : Ascii(Reference(c.id, text)));
    }
    EXPECT_EQ(Tip(), c.tip);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusing, ::testing::ValuesIn(kRefusals), [](const auto& info) {
    return std::string(CommandFor(info.param.id).name) + "_" + NameFrom(info.param.why);
});

// ---- Nothing to convert, or nothing to be had: the clipboard stays --------

// A case with each command that can meet it, named after both.
template <class Case>
std::string PairName(const ::testing::TestParamInfo<std::tuple<Case, TrayCommand>>& info) {
    return std::string(std::get<1>(info.param).name) + "_" + NameFrom(std::get<0>(info.param).why);
}

// "яблык", as UTF-16 or as 8-bit text, and another program's formatted text.
void PutApple(bool bytesIn) {
    if (bytesIn) {
        stub::PutText("\xFF\xE1\xEB\xFB\xEA");
    } else {
        stub::PutUnicodeText(u"яблык");
    }
    stub::PutClipboardData(kRichText, kRich);
}

// A clipboard with no text a command reads: it is not even opened.
struct NoTextCase {
    std::function<void()> put;
    const char* why;
    bool bytes;  // it holds 8-bit text, which Cyr2Tra would read
};
void PrintTo(const NoTextCase& c, std::ostream* os) { *os << c.why; }

const NoTextCase kNoTexts[] = {
    {[] {}, "an empty clipboard", false},
    {[] { stub::PutClipboardData(kRichText, kRich); }, "only another format", false},
    {[] { stub::PutText(k1251); }, "only 8-bit text", true},
};

std::vector<std::tuple<NoTextCase, TrayCommand>> NoTexts() {
    std::vector<std::tuple<NoTextCase, TrayCommand>> all;
    for (const NoTextCase& c : kNoTexts) {
        for (const TrayCommand& command : kTrayCommands) {
            if (!c.bytes || command.id != ID_CYR2TRA) all.emplace_back(c, command);
        }
    }
    return all;
}

class NoText : public CommandTest, public ::testing::WithParamInterface<std::tuple<NoTextCase, TrayCommand>> {};

TEST_P(NoText, IsReportedWithoutOpeningTheClipboard) {
    const auto& [c, command] = GetParam();
    c.put();
    const Clipboard before = TakeClipboard();
    Run(command.id);
    ExpectLeftAlone(before, kNoData, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoText, ::testing::ValuesIn(NoTexts()), PairName<NoTextCase>);

// Each way the command can be stopped before the clipboard is changed.
struct StopCase {
    bool bytesIn;
    std::function<void()> arm;
    const char* why;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.why; }

const StopCase kStops[] = {
    {false, [] { stub::HoldClipboard(true); }, "another program holds the clipboard"},
    {true, [] { stub::HoldClipboard(true); }, "8 bit: another program holds the clipboard"},
    {false, [] { stub::FailGetClipboardData(true); }, "no data handle"},
    {true, [] { stub::FailGetClipboardData(true); }, "8 bit: no data handle"},
    {false, [] { stub::FailGlobalLock(1); }, "the clipboard's data cannot be locked"},
    {true, [] { stub::FailGlobalLock(1); }, "8 bit: the clipboard's data cannot be locked"},
    {false, [] { stub::PutUnicodeText(u""); }, "an empty text"},
    {false, [] { stub::PutClipboardData(CF_UNICODETEXT, Utf16Bytes(std::u16string(u"\0abc", 4))); },
     "a NUL first"},
    {false, [] { stub::PutClipboardData(CF_UNICODETEXT, ""); }, "an object of no bytes"},
    {false, [] { stub::PutClipboardData(CF_UNICODETEXT, "a"); }, "an object of one byte"},
    {true, [] { stub::PutText(""); }, "an empty 8-bit text"},
    {true, [] { stub::PutClipboardData(CF_TEXT, ""); }, "an 8-bit object of no bytes"},
};

// Each stop with every command that can meet it: the 8-bit ones only Cyr2Tra.
std::vector<std::tuple<StopCase, TrayCommand>> Stops() {
    std::vector<std::tuple<StopCase, TrayCommand>> all;
    for (const StopCase& stop : kStops) {
        for (const TrayCommand& command : kTrayCommands) {
            if (!stop.bytesIn || command.id == ID_CYR2TRA) all.emplace_back(stop, command);
        }
    }
    return all;
}

class Stopping : public CommandTest, public ::testing::WithParamInterface<std::tuple<StopCase, TrayCommand>> {};

TEST_P(Stopping, LeavesClipboardAndTipAsTheyWere) {
    const auto& [stop, command] = GetParam();
    PutApple(stop.bytesIn);
    stop.arm();
    const Clipboard before = TakeClipboard();
    Run(command.id);
    ExpectLeftAlone(before, kReady, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stopping, ::testing::ValuesIn(Stops()), PairName<StopCase>);

// Every buffer in turn cannot be allocated, or cannot be locked: the
// command gives up with the clipboard as it was. Each path's buffers are
// found by failing the 1st, 2nd... call until a failure no longer strikes.
struct BufferCase {
    UINT id;
    bool bytesIn;
    bool lock;  // GlobalLock fails, else GlobalAlloc
};
void PrintTo(const BufferCase& c, std::ostream* os) {
    *os << CommandFor(c.id).name << (c.bytesIn ? " 8-bit" : "") << (c.lock ? " GlobalLock" : " GlobalAlloc");
}

std::vector<BufferCase> BufferCases() {
    std::vector<BufferCase> all;
    for (bool lock : {false, true}) {
        for (const TrayCommand& command : kTrayCommands) all.push_back({command.id, false, lock});
        all.push_back({ID_CYR2TRA, true, lock});
    }
    return all;
}

class BufferFails : public CommandTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferFails, ChangesNothing) {
    const BufferCase& c = GetParam();
    int struck = 0;
    // The first GlobalLock is the clipboard's own data: a stop above.
    for (int nth = c.lock ? 2 : 1;; ++nth) {
        SCOPED_TRACE("call " + std::to_string(nth) + " fails");
        PutApple(c.bytesIn);
        const Clipboard before = TakeClipboard();
        c.lock ? stub::FailGlobalLock(nth) : stub::FailGlobalAlloc(nth);
        Run(c.id);
        if (!stub::FailureStruck()) break;
        ++struck;
        ExpectLeftAlone(before, kReady, struck);
        ExpectClean();
    }
    EXPECT_EQ(Tip(), CommandFor(c.id).done) << "with nothing failing the command goes through";
    EXPECT_GE(struck, 2) << "every buffer: the wide one and the original's copy at least";
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferFails, ::testing::ValuesIn(BufferCases()), [](const auto& info) {
    return std::string(CommandFor(info.param.id).name) + (info.param.bytesIn ? "_8bit" : "") +
           (info.param.lock ? "_GlobalLock" : "_GlobalAlloc");
});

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

// A conversion at most doubles the text, Lat2Tra's two quadruple it; the
// wide buffer then needs (growth·n + 1)·2 bytes, at most 0xFFFFFFFF. Near
// that bound the stand-in has no room either, and either way the text stays.
struct HugeCase {
    UINT id;
    bool bytesIn;
    size_t n;  // units of text, no NUL
    const char* why;
};
void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.why; }

const HugeCase kHuge[] = {
    {ID_LAT2TRA, false, 0x1FFFFFFF, "Lat2Tra: the largest whose sizes fit"},
    {ID_LAT2TRA, false, 0x20000000, "Lat2Tra: one unit more"},
    {ID_CYR2TRA, true, 0x3FFFFFFF, "8-bit: the largest whose sizes fit"},
    {ID_CYR2TRA, true, 0x40000000, "8-bit: one byte more"},
};

class Huge : public CommandTest, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(Huge, IsLeftAsItIs) {
    const HugeCase& c = GetParam();
    const size_t bytes = c.bytesIn ? c.n : c.n * 2;
    RepeatedMemory memory(bytes, c.bytesIn ? std::string("\xFF") : Utf16Bytes(u"я"));
    if (!memory.data()) GTEST_SKIP() << "cannot map " << bytes << " bytes here";
    stub::PutClipboardMemory(c.bytesIn ? CF_TEXT : CF_UNICODETEXT, memory.data(), bytes);
    Run(c.id);
    EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{c.bytesIn ? CF_TEXT : CF_UNICODETEXT});
    EXPECT_EQ(Tip(), kReady);
    EXPECT_EQ(stub::CloseCount(), 1);
    ExpectClean();
    stub::Reset();  // drops the object before its memory goes
}

INSTANTIATE_TEST_SUITE_P(Cases, Huge, ::testing::ValuesIn(kHuge),
                         [](const auto& info) { return NameFrom(info.param.why); });

}  // namespace
