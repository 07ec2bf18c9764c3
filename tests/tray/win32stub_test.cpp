// The Win32 stand-in itself: the other tray tests trust its code page, its
// clipboard and memory rules and its recorder, so these are checked on
// their own.
#include <iconv.h>

#include <cstring>

#include "TrayTestSupport.h"

namespace {

using Names = std::vector<std::string>;

// A byte through glibc's own CP1251 decoder: the reference for our table.
// 0 when glibc finds no character for it.
char16_t Glibc1251(unsigned char byte) {
    // With the byte order named in the encoding, iconv writes no byte order mark, so the first two
    // output bytes are the character itself.
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    // 0xFFFF differs both from 0, which stands for an unassigned byte, and from 'A', so the probe
    // in the test below sees a missing converter and skips.
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFF;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // Closed before the result is looked at, so the failing path does not leak the descriptor.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return 0;
    // Low byte first: 0xC0 decodes to the bytes 0x10 0x04, which join to 0x0410.
    return static_cast<char16_t>(out[0] | out[1] << 8);
}

using CodePageTest = StubTest;

TEST_F(CodePageTest, Every1251ByteDecodesAsGlibcDecodesIt) {
    if (Glibc1251('A') != u'A') GTEST_SKIP() << "glibc has no CP1251 converter here";
    // Starts at 1 because 0 is the terminator, which each round converts as the second character
    // anyway.
    for (int b = 1; b < 256; ++b) {
        const char in[2] = {static_cast<char>(b), 0};
        WCHAR out[2] = {};
        ASSERT_EQ(MultiByteToWideChar(1251, 0, in, 2, out, 2), 2);
        const char16_t want = Glibc1251(static_cast<unsigned char>(b));
        // Where glibc finds no character, the stub has to give U+FFFD instead of failing the call.
        EXPECT_EQ(out[0], want ? want : 0xFFFD) << "byte " << std::hex << b;
        EXPECT_EQ(out[1], 0);
    }
}

TEST_F(CodePageTest, EveryAssignedByteComesBackAsItself) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        if (b != 0x98) all += static_cast<char>(b);  // 0x98 is the one byte without a character
    }
    // 255 nonzero bytes less the one left out are 254, and the terminator makes 255 units.
    std::u16string wide(all.size() + 1, u'\0');
    ASSERT_EQ(MultiByteToWideChar(1251, 0, all.c_str(), static_cast<int>(all.size() + 1), wide.data(),
                                  static_cast<int>(wide.size())),
              static_cast<int>(all.size() + 1));
    std::string back(all.size() + 1, 'x');
    // Starts as TRUE so that the check at the end proves the call cleared it; the test below
    // starts from FALSE for the opposite reason.
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(1251, 0, wide.data(), static_cast<int>(wide.size()), back.data(),
                                  static_cast<int>(back.size()), nullptr, &usedDefault),
              static_cast<int>(all.size() + 1));
    // The lengths passed in include the NUL, so it is converted too and belongs to the expected
    // string.
    EXPECT_EQ(back, all + '\0');
    EXPECT_FALSE(usedDefault);
}

TEST_F(CodePageTest, ACharacter1251LacksBecomesAQuestionMark) {
    // Nine UTF-16 units for nine bytes: the emoji is a surrogate pair and gives two question
    // marks, and the real '?' before the last letter passes through as itself.
    const std::u16string text = u"a\u0098\u0100\u4E2D\uFFFD😀?б";
    std::string out(text.size(), 'x');
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(1251, 0, text.data(), static_cast<int>(text.size()), out.data(),
                        static_cast<int>(out.size()), nullptr, &usedDefault);
    EXPECT_EQ(out, "a?????" "??\xE1");
    EXPECT_TRUE(usedDefault);
}

TEST_F(CodePageTest, OtherCodePagesAndFlagsAreMisuse) {
    WCHAR out[4];
    char bytes[4];
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 2, out, 4), 0);
    EXPECT_EQ(WideCharToMultiByte(1251, 1, u"a", 2, bytes, 4, nullptr, nullptr), 0);
    // "abc" with its NUL needs four units and the target has two. The call returns 0 and counts as
    // the third violation.
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "abc", 4, out, 2), 0) << "too small a target";
    EXPECT_EQ(stub::Violations().size(), 3u);
    // Drops the three violations provoked on purpose, so that they do not outlive the test.
    stub::Reset();
}

// ---- Clipboard and memory ---------------------------------------------------

using ClipboardTest = StubTest;
const HWND kWindow = Fake<HWND>(0x5000);

TEST_F(ClipboardTest, DataCanBeSetOnlyAfterEmptyingAndThenBelongsToTheClipboard) {
    stub::PutUnicodeText(u"старое");
    HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, 4);
    // The literal holds the written NUL and the implicit one, so there are four bytes to copy.
    std::memcpy(GlobalLock(mine), "ab\0", 4);
    GlobalUnlock(mine);
    ASSERT_TRUE(OpenClipboard(kWindow));
    EXPECT_FALSE(OpenClipboard(kWindow)) << "open already";
    EXPECT_EQ(SetClipboardData(CF_TEXT, mine), nullptr) << "not emptied yet";
    // The refused second OpenClipboard is not in the list: it is an ordinary failure, while
    // setting data before emptying is misuse.
    EXPECT_EQ(stub::Violations(), Names{"SetClipboardData without EmptyClipboard first"});
    // Also forgets the open clipboard, the objects and the counters, which is why the setup is
    // repeated and the counts at the end cover the second half alone.
    stub::Reset();

    stub::PutUnicodeText(u"старое");
    mine = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_TRUE(OpenClipboard(kWindow));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{});
    // Ownership comes from EmptyClipboard and goes to the window the clipboard was opened for.
    EXPECT_EQ(stub::ClipboardOwner(), kWindow);
    stub::RefuseFormat(CF_TEXT, 1);
    EXPECT_EQ(SetClipboardData(CF_TEXT, mine), nullptr) << "refused once";
    // Ownership moves only when SetClipboardData succeeds: one live object after the refusal, none
    // after the retry. A caller that is refused must free the object itself.
    EXPECT_EQ(stub::LiveObjects(), 1u) << "a refused object stays ours";
    EXPECT_EQ(SetClipboardData(CF_TEXT, mine), mine);
    EXPECT_EQ(stub::LiveObjects(), 0u) << "the clipboard's now";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard()) << "closed already";
    EXPECT_EQ(stub::ClipboardFormats(), std::vector<UINT>{CF_TEXT});
    EXPECT_EQ(stub::OpenCount(), 1);
    // The failed second close is counted as well.
    EXPECT_EQ(stub::CloseCount(), 2);
}

TEST_F(ClipboardTest, TheClipboardsHandlesAreGoodOnlyWhileItIsOpen) {
    stub::PutText("abc");
    ASSERT_TRUE(OpenClipboard(kWindow));
    HANDLE h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    // Three letters and the NUL.
    EXPECT_EQ(GlobalSize(h), 4u);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "abc");
    GlobalUnlock(h);
    CloseClipboard();
    // The handle was valid a moment ago; closing the clipboard is what ends its use, although the
    // object still exists.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(stub::Violations(),
              Names{"GlobalLock on the clipboard's object while the clipboard is closed"});
    stub::Reset();

    stub::PutText("abc");
    OpenClipboard(kWindow);
    h = GetClipboardData(CF_TEXT);
    // Here the clipboard stays open, but emptying it frees the object behind the handle, so a
    // different violation is expected.
    EmptyClipboard();
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(stub::Violations(), Names{"GlobalLock on a freed object"});
    CloseClipboard();
    stub::Reset();
}

TEST_F(ClipboardTest, AnotherProgramHoldingTheClipboardShutsUsOut) {
    stub::HoldClipboard(true);
    EXPECT_FALSE(OpenClipboard(kWindow));
    // The other program's hold is kept apart from our own open state.
    EXPECT_FALSE(stub::ClipboardOpen());
    stub::HoldClipboard(false);
    EXPECT_TRUE(OpenClipboard(kWindow));
    CloseClipboard();
}

TEST_F(ClipboardTest, MisusedMemoryIsReported) {
    // One wrong use of memory and the exact violation it must leave.
    struct Case {
        std::function<void()> misuse;
        const char* want;
    };
    const Case kCases[] = {
        {[] {
             HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
             // Five bytes into an object of four, so exactly one lands past the end.
             std::memcpy(GlobalLock(h), "12345", 5);
             GlobalUnlock(h);
             GlobalFree(h);
         },
         "something wrote past the end of a memory object"},
        {[] {
             HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
             GlobalFree(h);
             GlobalFree(h);
         },
         "GlobalFree on a handle that is no live memory object"},
        {[] {
             HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
             GlobalUnlock(h);
             GlobalFree(h);
         },
         "GlobalUnlock on an object that is not locked"},
        {[] {
             HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
             GlobalLock(h);
             GlobalFree(h);
         },
         "GlobalFree on a locked object"},
        {[] { GlobalAlloc(GMEM_MOVEABLE, SIZE_T{1} << 32); }, "GlobalAlloc with a size a 32-bit SIZE_T cannot hold"},
        {[] {
             stub::PutText("abc");
             OpenClipboard(kWindow);
             // The lock is left in place on purpose, for CloseClipboard to find.
             GlobalLock(GetClipboardData(CF_TEXT));
             CloseClipboard();
         },
         "CloseClipboard while the clipboard's data is still locked"},
        {[] {
             stub::PutText("abc");
             OpenClipboard(kWindow);
             GlobalFree(GetClipboardData(CF_TEXT));
             CloseClipboard();
         },
         "GlobalFree on an object the clipboard owns"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.want);
        // Each case starts from a clean stub, since the comparison allows its own violation and no
        // other.
        stub::Reset();
        c.misuse();
        EXPECT_EQ(stub::Violations(), Names{c.want});
    }
    // The loop resets before a case, not after it, so the last violation is dropped here.
    stub::Reset();
}

// Windows may move a movable object once it is unlocked: the commands'
// tests trust that a read after GlobalUnlock sees junk here, not the text.
TEST_F(ClipboardTest, AMovableObjectMovesWhenItsLastLockEnds) {
    stub::PutUnicodeText(u"мова");
    ASSERT_TRUE(OpenClipboard(kWindow));
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const auto* first = static_cast<const char16_t*>(GlobalLock(h));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"мова");
    EXPECT_EQ(GlobalLock(h), first) << "a second lock while locked: the same place";
    GlobalUnlock(h);
    EXPECT_EQ(first[0], u'м') << "still locked once";
    GlobalUnlock(h);
    EXPECT_NE(first[0], u'м') << "read after the last unlock";
    const auto* second = static_cast<const char16_t*>(GlobalLock(h));
    EXPECT_NE(second, first);
    EXPECT_EQ(std::u16string(second), u"мова") << "the text moved with it";
    GlobalUnlock(h);
    CloseClipboard();
}

TEST_F(ClipboardTest, AllocationFailsWhenToldAndForHugeSizes) {
    // The number picks which call fails: the first allocation works, the second returns null, the
    // third works again. FailPostMessage further down counts failures instead.
    stub::FailGlobalAlloc(2);
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr);
    HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(third, nullptr);
    // One byte over the stub's limit is refused without any failure having been ordered.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, stub::kMaxObject + 1), nullptr);
    stub::FailGlobalLock(1);
    EXPECT_EQ(GlobalLock(first), nullptr);
    EXPECT_NE(GlobalLock(first), nullptr);
    // One unlock is enough, because the failed GlobalLock took no lock.
    GlobalUnlock(first);
    GlobalFree(first);
    GlobalFree(third);
}

// ---- The recorder ------------------------------------------------------------

// The shell tests trust these: a window is created and destroyed through
// its class's procedure, and the loaders name their handles consistently.
std::vector<UINT> g_seen;
// Records the messages in order. Returning 0 lets WM_CREATE go through; -1 would cancel the
// window.
LRESULT CALLBACK Seen(HWND, UINT message, WPARAM, LPARAM) {
    g_seen.push_back(message);
    return 0;
}

using RecorderTest = StubTest;

TEST_F(RecorderTest, AWindowGetsWmCreateAndWmDestroyFromItsClass) {
    // The list is a global and outlives a test, so it is emptied before use.
    g_seen.clear();
    WNDCLASSA c{};
    c.lpfnWndProc = Seen;
    c.lpszClassName = "Seen";
    ASSERT_NE(RegisterClassA(&c), 0);
    EXPECT_EQ(RegisterClassA(&c), 0) << "registered already";
    EXPECT_EQ(CreateWindowExA(0, "Unknown", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    HWND w = CreateWindowExA(0, "Seen", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_CREATE}) << "before the handle is returned";
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    // The attempt with the unknown class is recorded too, though it gave no window.
    EXPECT_EQ(stub::CallsOf<stub::CreateWindowCall>().size(), 2u);
    EXPECT_EQ(stub::CallsOf<stub::DestroyWindowCall>().size(), 1u);
}

TEST_F(RecorderTest, TheSameArgumentsGiveTheSameHandle) {
    const HINSTANCE instance = Fake<HINSTANCE>(0x400000);
    EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(102)), LoadIconA(instance, MAKEINTRESOURCEA(102)));
    EXPECT_NE(LoadIconA(instance, MAKEINTRESOURCEA(102)), LoadIconA(instance, MAKEINTRESOURCEA(101)));
    EXPECT_NE(LoadIconA(instance, MAKEINTRESOURCEA(102)), LoadIconA(nullptr, MAKEINTRESOURCEA(102)));
    // The same number in the same instance, but an icon and a menu must not share a handle. The
    // casts are there because the two handle types cannot be compared directly.
    EXPECT_NE(static_cast<void*>(LoadIconA(instance, MAKEINTRESOURCEA(104))),
              static_cast<void*>(LoadMenuA(instance, MAKEINTRESOURCEA(104))));
    const HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(104));
    EXPECT_EQ(GetSubMenu(menu, 0), GetSubMenu(menu, 0));
    EXPECT_NE(GetSubMenu(menu, 0), GetSubMenu(menu, 1));
    EXPECT_EQ(RegisterWindowMessageA("TaskbarCreated"), RegisterWindowMessageA("TaskbarCreated"));
    EXPECT_NE(RegisterWindowMessageA("TaskbarCreated"), RegisterWindowMessageA("Other"));
    // Registered messages live in the range 0xC000 to 0xFFFF, clear of WM_USER and WM_APP numbers.
    EXPECT_GE(RegisterWindowMessageA("TaskbarCreated"), 0xC000u);
}

TEST_F(RecorderTest, PostsFailAsOftenAsTold) {
    const HWND w = Fake<HWND>(0x5000);
    // The first two posts fail and the third succeeds.
    stub::FailPostMessage(2);
    std::vector<BOOL> results;
    for (int i = 0; i < 3; ++i) results.push_back(PostMessageA(w, WM_USER, static_cast<WPARAM>(i), 0));
    EXPECT_EQ(results, (std::vector<BOOL>{FALSE, FALSE, TRUE}));
    EXPECT_EQ(stub::CallsOf<stub::PostMessageCall>().size(), 3u) << "failed posts are recorded too";
}

}  // namespace
