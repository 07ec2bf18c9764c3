// The tray shell on the stand-in: start-up, the window procedure's answer
// to each message, and what it asked of Windows, read from the recorded
// calls. Running the real program is the Wine suite's part.
#include "Messages.h"
#include "TrayApp.h"
#include "TrayTestSupport.h"
#include "resource.h"

namespace {

// Checks compare this by value: the window class, the window, the icon and the menu must all carry
// the instance that was handed to StartTray.
const HINSTANCE kInstance = Fake<HINSTANCE>(0x400000);
// Serves twice: as the modifiers expected at registration, and as the low word of a WM_HOTKEY
// lParam.
constexpr UINT kCtrlAlt = MOD_CONTROL | MOD_ALT;

// The position of the first recorded call of a kind; the end when none.
template <class T>
size_t FirstAt() {
    // A missing call yields size(), beyond any real index. EXPECT_LT(FirstAt<A>(), FirstAt<B>())
    // therefore fails when A is missing but holds when only B is, so a test that orders two calls
    // also has to check that the later one was made.
    const std::vector<stub::Call>& calls = stub::Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (std::holds_alternative<T>(calls[i])) return i;
    }
    return calls.size();
}

class ShellTest : public StubTest {
protected:
    // The window goes first, while the stub state it was made under still stands; a test that has
    // already exited leaves g_hWnd null and skips this. g_rules is global, so without the reset a
    // run with "/standard" would carry over into the next test.
    void TearDown() override {
        if (g_hWnd) DestroyWindow(g_hWnd);
        g_rules = RuleSet{};
        StubTest::TearDown();
    }
    // Sends real start-up through StartTray, without the message loop. Anything that must fail
    // during start-up has to be set before this call. A failed ASSERT returns from Start alone,
    // not from the test that called it.
    void Start() {
        ASSERT_TRUE(StartTray(kInstance));
        ASSERT_NE(g_hWnd, nullptr);
        // Kept apart from g_hWnd because exit sets the global to null, while later checks still
        // need the handle to compare with.
        window_ = g_hWnd;
    }
    // Calls the procedure directly, with no queue or dispatch between, so the result is the
    // procedure's own answer.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
        return TrayWndProc(window_, message, wParam, lParam);
    }
    // Reads the program's own record of the tip. After exit there is no record, and the fallback
    // text makes a comparison fail with a readable message instead of following a null pointer.
    std::string Tip() const { return g_trayIcon ? g_trayIcon->szTip : "(no record)"; }

    HWND window_ = nullptr;
};

// ---- Start-up and exit -----------------------------------------------------

TEST_F(ShellTest, StartUpRegistersTheClassThenMakesTheHiddenWindowAndTheHotKeys) {
    Start();
    const auto classes = stub::CallsOf<stub::RegisterClassCall>();
    ASSERT_EQ(classes.size(), 1u);
    const WNDCLASSA& c = classes[0].windowClass;
    EXPECT_EQ(classes[0].className, "TTWin32TrayApp123");
    EXPECT_EQ(c.style, 0u);
    EXPECT_EQ(c.lpfnWndProc, &TrayWndProc);
    EXPECT_EQ(c.cbClsExtra, 0);
    EXPECT_EQ(c.cbWndExtra, 0);
    EXPECT_EQ(c.hInstance, kInstance);
    // A null instance asks for a system icon. Loading it again and comparing handles relies on
    // equal requests giving equal handles, as do the cursor and brush checks below.
    EXPECT_EQ(c.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_EQ(c.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(c.hbrBackground, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(c.lpszMenuName, nullptr);

    const auto windows = stub::CallsOf<stub::CreateWindowCall>();
    ASSERT_EQ(windows.size(), 1u);
    const stub::CreateWindowCall& w = windows[0];
    EXPECT_EQ(w.exStyle, 0u);
    // Has to match the registered name above, since Windows finds the window procedure through the
    // class name.
    EXPECT_EQ(w.className, "TTWin32TrayApp123");
    EXPECT_EQ(w.title, nullptr);
    EXPECT_EQ(w.style, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ((std::vector<int>{w.x, w.y, w.width, w.height}), (std::vector<int>{10, 10, 10, 10}));
    EXPECT_EQ(w.parent, nullptr);
    EXPECT_EQ(w.menu, nullptr);
    EXPECT_EQ(w.instance, kInstance);
    EXPECT_EQ(w.param, nullptr);

    const auto shown = stub::CallsOf<stub::ShowWindowCall>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].window, window_);
    // The window exists to receive messages, so it must never be made visible.
    EXPECT_EQ(shown[0].command, SW_HIDE);

    // Comparing whole lists fixes the number of hot keys, their order, owner, ids and modifiers in
    // one check. Letter keys have virtual key codes equal to their capital ASCII letters, hence
    // 'T', 'L' and 'C'.
    EXPECT_EQ(stub::CallsOf<stub::RegisterHotKeyCall>(),
              (std::vector<stub::RegisterHotKeyCall>{{window_, HK_CYR2TRA, kCtrlAlt, 'T'},
                                                     {window_, HK_CYR2LAT, kCtrlAlt, 'L'},
                                                     {window_, HK_LAT2CYR, kCtrlAlt, 'C'}}));

    // The icon is added inside CreateWindowExA, from WM_CREATE.
    EXPECT_LT(FirstAt<stub::RegisterClassCall>(), FirstAt<stub::CreateWindowCall>());
    EXPECT_LT(FirstAt<stub::CreateWindowCall>(), FirstAt<stub::ShellNotifyIconCall>());
    // The icon call is the later one in the check above and the earlier one here, so a missing
    // icon call fails this line.
    EXPECT_LT(FirstAt<stub::ShellNotifyIconCall>(), FirstAt<stub::ShowWindowCall>());
    EXPECT_LT(FirstAt<stub::ShowWindowCall>(), FirstAt<stub::RegisterHotKeyCall>());
}

TEST_F(ShellTest, CreatingTheWindowShowsTheIconWithReady) {
    Start();
    EXPECT_EQ(g_hTrayIcon, LoadIconA(kInstance, MAKEINTRESOURCEA(IDI_TRAY)));
    EXPECT_EQ(g_hMenu, LoadMenuA(kInstance, MAKEINTRESOURCEA(IDR_POPUP)));
    const auto shell = stub::CallsOf<stub::ShellNotifyIconCall>();
    // Start-up must add the icon once and not follow it with a separate call to set the tip.
    ASSERT_EQ(shell.size(), 1u);
    const NOTIFYICONDATAA& r = shell[0].record;
    EXPECT_EQ(shell[0].message, NIM_ADD);
    EXPECT_EQ(r.cbSize, 88u);
    EXPECT_EQ(r.hWnd, window_);
    EXPECT_EQ(r.uID, 102u) << "the icon's id is its resource's";
    EXPECT_EQ(r.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // Written as a number here and as WM_TRAYNOTIFY in the Explorer restart test, so the two
    // together pin the constant's value.
    EXPECT_EQ(r.uCallbackMessage, 0x505u);
    EXPECT_EQ(r.hIcon, g_hTrayIcon);
    EXPECT_STREQ(r.szTip, "Ready");
    EXPECT_NE(g_converter, nullptr);
}

TEST_F(ShellTest, WhenTheClassCannotBeRegisteredNothingIsMadeAndTheResultIs0) {
    // RunTrayApp is used below because Start asserts success, and the exit code is part of what is
    // tested.
    stub::FailRegisterClass(true);
    EXPECT_EQ(RunTrayApp(kInstance), 0);
    // One call in total rules out a window, an icon, hot keys and a wait for messages, without
    // naming them one by one.
    EXPECT_EQ(stub::Calls().size(), 1u) << "RegisterClassA, and nothing after it";
    EXPECT_EQ(g_trayIcon, nullptr);
    EXPECT_EQ(g_converter, nullptr);
}

// Ties a hot key's id to its letter and to the menu command it must trigger. Both the registration
// failures and the hot key tests run over the same table.
struct HotKeyCase {
    int id;
    UINT key;
    UINT command;
};
void PrintTo(const HotKeyCase& c, std::ostream* os) { *os << "Ctrl+Alt+" << static_cast<char>(c.key); }

const HotKeyCase kHotKeys[] = {
    {HK_CYR2TRA, 'T', ID_CYR2TRA},
    {HK_CYR2LAT, 'L', ID_CYR2LAT},
    {HK_LAT2CYR, 'C', ID_LAT2CYR},
};
// Test names may hold only letters, digits and underscores, so the plus signs of the printed form
// are left out: 'T' gives CtrlAltT.
std::string HotKeyName(const ::testing::TestParamInfo<HotKeyCase>& info) {
    return std::string("CtrlAlt") + static_cast<char>(info.param.key);
}

class HeldHotKey : public ShellTest, public ::testing::WithParamInterface<HotKeyCase> {};

// Another program holds the combination: the start-up goes on, and the
// command is still on the menu.
TEST_P(HeldHotKey, IsMissingAndTheRestWorks) {
    const HotKeyCase& c = GetParam();
    // Must come before Start, because the hot keys are registered inside it.
    stub::FailRegisterHotKey(c.id);
    Start();
    // The refused registration is recorded too, so 3 shows that a failure does not stop the ones
    // after it.
    EXPECT_EQ(stub::CallsOf<stub::RegisterHotKeyCall>().size(), 3u);
    stub::PutUnicodeText(u"Жыццё");
    Send(WM_COMMAND, c.command, 0);
    // The same Cyrillic text serves Lat2Cyr as well, since the tip is checked here and not the
    // converted text.
    EXPECT_EQ(Tip(), CommandFor(c.command).done);
}

INSTANTIATE_TEST_SUITE_P(HotKeys, HeldHotKey, ::testing::ValuesIn(kHotKeys), HotKeyName);

TEST_F(ShellTest, ExitRemovesTheIconReleasesEverythingAndQuitsWith0) {
    Start();
    // Both handles are read before the exit, so the checks on what was destroyed do not depend on
    // what the clean-up leaves in the globals.
    const HICON icon = g_hTrayIcon;
    const HMENU menu = g_hMenu;
    EXPECT_EQ(Send(WM_COMMAND, ID_EXIT, 0), 0);

    const auto destroyed = stub::CallsOf<stub::DestroyWindowCall>();
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].window, window_);
    const auto shell = stub::CallsOf<stub::ShellNotifyIconCall>();
    // The first shell call is the NIM_ADD from start-up, so the removal is looked for at the end
    // of the list.
    EXPECT_EQ(shell.back().message, NIM_DELETE);
    EXPECT_EQ(shell.back().record.hWnd, window_);
    EXPECT_EQ(shell.back().record.uID, 102u);
    const auto icons = stub::CallsOf<stub::DestroyIconCall>();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].icon, icon);
    const auto menus = stub::CallsOf<stub::DestroyMenuCall>();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menu, menu);
    const auto quits = stub::CallsOf<stub::PostQuitMessageCall>();
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].exitCode, 0);
    // First positions are enough here because both calls were just shown to occur exactly once.
    EXPECT_LT(FirstAt<stub::DestroyMenuCall>(), FirstAt<stub::PostQuitMessageCall>()) << "the quit comes last";
    EXPECT_EQ(g_trayIcon, nullptr);
    EXPECT_EQ(g_converter, nullptr);
    // TearDown relies on this null to avoid destroying the window a second time.
    EXPECT_EQ(g_hWnd, nullptr);
}

// ---- Commands ------------------------------------------------------------------

struct CommandCase {
    WPARAM wParam;
    std::u16string in;
    std::u16string want;
    const char* why;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.why; }

// The last row has 1 in the high word, as an accelerator would send it: LOWORD(0x10000 |
// ID_CYR2LAT) is ID_CYR2LAT, so я still becomes ja.
const CommandCase kCommandCases[] = {
    {ID_CYR2TRA, u"Жыццё", u"Zyccio", "Cyr2Tra"},
    {ID_CYR2LAT, u"Жыццё", u"Žyccio", "Cyr2Lat"},
    {ID_LAT2CYR, u"Žyccio", u"Жыццё", "Lat2Cyr"},
    {ID_LAT2TRA, u"Žyccio", u"Zyccio", "Lat2Tra"},
    {0x10000 | ID_CYR2LAT, u"я", u"ja", "the high word is ignored"},
};

class Command : public ShellTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Command, ConvertsTheClipboardAndSaysSo) {
    const CommandCase& c = GetParam();
    Start();
    stub::PutUnicodeText(c.in);
    EXPECT_EQ(Send(WM_COMMAND, c.wParam, 0), 0);
    EXPECT_EQ(stub::ClipboardUnicodeText(), c.want);
    // Ownership shows that the program itself put the result on the clipboard, under its own
    // window.
    EXPECT_EQ(stub::ClipboardOwner(), window_);
    // CommandFor takes a bare command id, so the high word is stripped first, as the procedure
    // must do.
    EXPECT_EQ(Tip(), CommandFor(LOWORD(c.wParam)).done);
    // Tip reads the program's record; this checks that the text last handed to the shell agrees
    // with it.
    EXPECT_EQ(LastTipShown(), Tip());
}

INSTANTIATE_TEST_SUITE_P(Cases, Command, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return NameFrom(info.param.why); });

TEST(CommandLine, SwitchesChooseTheRules) {
    struct Case {
        const char* line;
        bool standard, softness, classical;
    };
    // Softness is on by default, and "/no-softness" or "/classical" alone also turns standard on.
    // Case and surrounding blanks do not matter. In the last row nothing counts: one word has a
    // dash, one has an extra letter and one has no slash, so the defaults remain.
    const Case cases[] = {
        {"", false, true, false},
        {"/standard", true, true, false},
        {"  /Standard\t", true, true, false},
        {"/no-softness", true, false, false},
        {"/classical", true, true, true},
        {"/standard /no-softness /classical", true, false, true},
        {"-standard /standardx standard", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RuleSet rules = ParseCommandLine(c.line);
        EXPECT_EQ(rules.standard, c.standard);
        EXPECT_EQ(rules.softness, c.softness);
        EXPECT_EQ(rules.classical, c.classical);
    }
    EXPECT_FALSE(ParseCommandLine(nullptr).standard);
}

TEST_F(ShellTest, TheCommandLinesRulesServeEveryCommandOfTheRun) {
    EXPECT_EQ(RunTrayApp(kInstance, "/standard"), 0);
    // Start is not used here, so the handle is taken by hand. RunTrayApp has returned with the
    // window still present, and the command below must work from the rules stored during that run.
    window_ = g_hWnd;
    ASSERT_NE(window_, nullptr);
    stub::PutUnicodeText(u"Я люблю");
    EXPECT_EQ(Send(WM_COMMAND, ID_CYR2LAT, 0), 0);
    EXPECT_EQ(stub::ClipboardUnicodeText(), u"Ja lublu");
}

// Leading blanks are given as counts, 6 and 20, so they can be checked without counting spaces in
// a literal. This text ends with a newline, whereas the help text does not.
std::string AboutText() {
    return std::string(6, ' ') + "Converter of Belarusian text to/from kirylica and lacinka\n" + "\n" +
           std::string(20, ' ') + "Report bugs to the Lunora maintainers\n";
}

std::string HelpText() {
    // Each pair is a count of leading blanks and the rest of the line. The box text is compared
    // byte for byte, so the doubled blanks inside lines and the single 3 among the 4s are
    // significant.
    const std::pair<int, const char*> kLines[] = {
        {17, "USING LUNORA"},
        {0, ""},
        {0, "Lunora  works with  the  clipboard contents."},
        {0, "Just  copy  the   text into   the   clipboard,"},
        {0, "perform  one   of    4   conversions   on  it:"},
        {0, ""},
        {4, "Lat2Cyr   -  lacinka to kirylica"},
        {4, "(keyboard shortcut - Ctrl+Alt+C)"},
        {0, ""},
        {4, "Lat2Tra   -  lacinka to transliteration"},
        {4, "(no keyboard shortcut)"},
        {0, ""},
        {4, "Cyr2Lat   -  kirylica to lacinka"},
        {3, "(keyboard shortcut - Ctrl+Alt+L)"},
        {0, ""},
        {4, "Cyr2Tra   -  kirylica to transliteration"},
        {4, "(keyboard shortcut - Ctrl+Alt+T)"},
        {0, ""},
        {0, "and  then paste  back the contents of  the"},
        {0, "clipboard to your application."},
        {0, ""},
        {0, "Beware that all extra formatting will be lost"},
    };
    std::string text;
    for (const auto& [spaces, line] : kLines) {
        // The binding is a reference into the array, so its address identifies the first row; with
        // a copy the test would hold for row one too. The 22 rows give 21 newlines, and an empty
        // row adds just its newline.
        if (&line != &kLines[0].second) text += '\n';  // between lines, not after the last
        text += std::string(static_cast<size_t>(spaces), ' ') + line;
    }
    return text;
}

struct BoxCase {
    UINT id;
    std::string text;
    const char* caption;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.caption; }

const BoxCase kBoxes[] = {
    {ID_ABOUT, AboutText(), "About"},
    {ID_HELP, HelpText(), "Help!"},
};

class Box : public ShellTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(Box, ShowsItsTextByteForByteAndLeavesTheRestAlone) {
    const BoxCase& c = GetParam();
    Start();
    // Gives the clipboard known contents, so that emptying or converting it would show up in the
    // comparison with the snapshot.
    stub::PutUnicodeText(u"Жыццё");
    const Clipboard before = TakeClipboard();
    EXPECT_EQ(Send(WM_COMMAND, c.id, 0), 0);
    const auto boxes = stub::CallsOf<stub::MessageBoxCall>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, window_);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(Tip(), "Ready");
    EXPECT_EQ(TakeClipboard(), before);
    // Equal contents would not reveal an open and close that changed nothing; the count does.
    EXPECT_EQ(stub::OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Box, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return NameFrom(info.param.caption); });

// ---- Hot keys ----------------------------------------------------------------

class HotKey : public ShellTest, public ::testing::WithParamInterface<HotKeyCase> {};

// A hot key takes the menu's road: its command is posted, and runs when the
// loop delivers it.
TEST_P(HotKey, PostsItsCommandForTheLoopToRun) {
    const HotKeyCase& c = GetParam();
    Start();
    stub::PutUnicodeText(u"Жыццё");
    for (WPARAM wParam : {static_cast<WPARAM>(c.id), static_cast<WPARAM>(0x10000 | c.id)}) {
        SCOPED_TRACE(wParam);  // the id is the low word
        const size_t before = stub::CallsOf<stub::PostMessageCall>().size();
        // The shift binds tighter than the bar, so the key lands in the high word and the
        // modifiers in the low one: for 'T' (0x54) with Ctrl and Alt (3) this is 0x540003.
        EXPECT_EQ(Send(WM_HOTKEY, wParam, static_cast<LPARAM>(kCtrlAlt | c.key << 16)), 0);
        const auto posted = stub::CallsOf<stub::PostMessageCall>();
        ASSERT_EQ(posted.size(), before + 1);
        EXPECT_EQ(posted.back(), (stub::PostMessageCall{window_, WM_COMMAND, c.command, 0}));
    }
    EXPECT_EQ(stub::OpenCount(), 0) << "not yet: it waits in the queue";
    const stub::PostMessageCall delivered = stub::CallsOf<stub::PostMessageCall>().back();
    // Plays the message loop's part by handing the recorded message to the procedure. Two were
    // posted above, but one delivery is enough to show that the command works.
    TrayWndProc(delivered.window, delivered.message, delivered.wParam, delivered.lParam);
    EXPECT_EQ(Tip(), CommandFor(c.command).done);
}

INSTANTIATE_TEST_SUITE_P(HotKeys, HotKey, ::testing::ValuesIn(kHotKeys), HotKeyName);

// The queue is emptied only by this thread, so a post that failed on a full
// queue is tried a few times and then the command runs at once.
struct FullQueueCase {
    int failures;  // PostMessageA calls that fail
    size_t tries;
    bool posted;  // else the command ran at once
    const char* why;
};
void PrintTo(const FullQueueCase& c, std::ostream* os) { *os << c.why; }

// With 1 failure the second post succeeds, making 2 tries. With 3 failures all three tries are
// used up and there is no fourth, so the command runs inside the WM_HOTKEY call.
const FullQueueCase kFullQueue[] = {
    {1, 2, true, "a second try finds room"},
    {2, 3, true, "a third try finds room"},
    {3, 3, false, "still full after three tries: run now"},
    {stub::kAlways, 3, false, "full for good: run now"},
};

class FullQueue : public ShellTest, public ::testing::WithParamInterface<FullQueueCase> {};

TEST_P(FullQueue, NeitherHangsNorLosesTheCommand) {
    const FullQueueCase& c = GetParam();
    Start();
    stub::PutUnicodeText(u"я");
    // Set right before the hot key, so that the planned failures fall on its posts.
    stub::FailPostMessage(c.failures);
    Send(WM_HOTKEY, HK_CYR2LAT, 0);
    const auto posts = stub::CallsOf<stub::PostMessageCall>();
    // Failed posts are recorded as well, so this counts attempts and not successes.
    EXPECT_EQ(posts.size(), c.tries);
    for (const stub::PostMessageCall& post : posts) {
        EXPECT_EQ(post, (stub::PostMessageCall{window_, WM_COMMAND, ID_CYR2LAT, 0}));
    }
    // A successful post has only queued the command, so the test delivers it here. After this
    // block it should have run in either case, and the checks below are shared.
    if (c.posted) {
        EXPECT_EQ(stub::OpenCount(), 0) << "not yet: it waits in the queue";
        TrayWndProc(window_, WM_COMMAND, ID_CYR2LAT, 0);
    }
    EXPECT_EQ(stub::ClipboardUnicodeText(), u"ja");
    EXPECT_EQ(Tip(), "Converted Cyrillic to Lacinka");
    // A second run could leave the same text and tip, so the number of clipboard opens is what
    // tells one run from two.
    EXPECT_EQ(stub::OpenCount(), 1) << "run exactly once";
}

INSTANTIATE_TEST_SUITE_P(Cases, FullQueue, ::testing::ValuesIn(kFullQueue),
                         [](const auto& info) { return NameFrom(info.param.why); });

// ---- The icon's menu ---------------------------------------------------------

TEST_F(ShellTest, ARightButtonPressOpensThePopupAtTheCursor) {
    Start();
    for (WPARAM wParam : {WPARAM{102}, WPARAM{0}, WPARAM{7}}) {  // wParam is not looked at
        SCOPED_TRACE(wParam);
        // Gives the rounds different heights, 802, 700 and 707, so a cursor position remembered
        // from an earlier round would be noticed.
        const int y = 700 + static_cast<int>(wParam);
        stub::PlaceCursor(900, y);
        // Marks where this round starts; the slice below then holds just the calls made by this
        // one message, and their order can be checked by index.
        const size_t from = stub::Calls().size();
        EXPECT_EQ(Send(WM_TRAYNOTIFY, wParam, WM_RBUTTONDOWN), 0);
        const std::vector<stub::Call> calls(stub::Calls().begin() + static_cast<std::ptrdiff_t>(from),
                                            stub::Calls().end());
        ASSERT_EQ(calls.size(), 3u);
        // The owner comes to the foreground first, so that a click elsewhere closes the menu.
        const auto* foreground = std::get_if<stub::SetForegroundWindowCall>(&calls[0]);
        ASSERT_NE(foreground, nullptr);
        EXPECT_EQ(foreground->window, window_);
        const auto* menu = std::get_if<stub::TrackPopupMenuCall>(&calls[1]);
        ASSERT_NE(menu, nullptr);
        // The loaded resource is a menu bar, and TrackPopupMenu needs a popup, which is the bar's
        // first submenu.
        EXPECT_EQ(menu->menu, GetSubMenu(g_hMenu, 0));
        // TPM_RETURNCMD is absent as well, so a choice reaches the owner as WM_COMMAND and takes
        // the same path as the command tests.
        EXPECT_EQ(menu->flags, TPM_RIGHTALIGN | TPM_BOTTOMALIGN) << "bottom-right at the cursor, left button only";
        EXPECT_EQ(menu->x, 900);
        EXPECT_EQ(menu->y, y);
        EXPECT_EQ(menu->reserved, 0);
        EXPECT_EQ(menu->owner, window_);
        EXPECT_EQ(menu->rect, nullptr);
        // After the menu, a benign message to the owner.
        const auto* after = std::get_if<stub::PostMessageCall>(&calls[2]);
        ASSERT_NE(after, nullptr);
        // The customary step after TrackPopupMenu for a notification icon: without it the menu may
        // close at once the next time it is opened.
        EXPECT_EQ(*after, (stub::PostMessageCall{window_, WM_NULL, 0, 0}));
    }
    EXPECT_EQ(Tip(), "Ready") << "the menu itself leaves the status alone";
}

// ---- Messages the procedure ignores, and those it leaves to Windows ----------

struct MessageCase {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* why;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.why; }
std::string MessageName(const ::testing::TestParamInfo<MessageCase>& info) { return NameFrom(info.param.why); }

// Ids right next to the menu's range test both of its ends. The cast of -2 leaves 0xFFFE in the
// low word, which must match no hot key. The mouse rows leave out WM_RBUTTONDOWN, the one that
// opens the menu.
const MessageCase kIgnored[] = {
    {WM_COMMAND, 0, 0, "command 0"},
    {WM_COMMAND, 1, 0, "command 1"},
    {WM_COMMAND, 102, 0, "command 102, the icon's id"},
    {WM_COMMAND, 40000, 0, "command 40000, below the menu's"},
    {WM_COMMAND, 40008, 0, "command 40008, above the menu's"},
    {WM_COMMAND, 40100, 0, "command 40100"},
    {WM_COMMAND, 0xFFFF, 0, "command 0xFFFF"},
    {WM_HOTKEY, 0, kCtrlAlt, "hot key 0"},
    {WM_HOTKEY, 4, kCtrlAlt, "hot key 4"},
    {WM_HOTKEY, static_cast<WPARAM>(-2), 0, "the system's own hot key"},
    {WM_TRAYNOTIFY, 102, WM_MOUSEMOVE, "the mouse moves over the icon"},
    {WM_TRAYNOTIFY, 102, WM_LBUTTONDOWN, "a left button press"},
    {WM_TRAYNOTIFY, 102, WM_LBUTTONUP, "a left button release"},
    {WM_TRAYNOTIFY, 102, WM_LBUTTONDBLCLK, "a left double click"},
    {WM_TRAYNOTIFY, 102, WM_RBUTTONUP, "a right button release"},
    {WM_TRAYNOTIFY, 102, WM_RBUTTONDBLCLK, "a right double click"},
    {WM_TRAYNOTIFY, 102, WM_MBUTTONDOWN, "a middle button press"},
};

class Ignored : public ShellTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Ignored, DoesNothingAndReturns0) {
    const MessageCase& c = GetParam();
    Start();
    stub::PutUnicodeText(u"Жыццё");
    const Clipboard before = TakeClipboard();
    // Counted after the snapshot and compared before the next one, so calls made by TakeClipboard
    // itself cannot disturb the result.
    const size_t calls = stub::Calls().size();
    EXPECT_EQ(Send(c.message, c.wParam, c.lParam), 0);
    // DefWindowProcA is recorded too, so an equal count also shows that the message was not passed
    // on.
    EXPECT_EQ(stub::Calls().size(), calls) << "a call to Windows";
    EXPECT_EQ(TakeClipboard(), before);
    EXPECT_EQ(stub::OpenCount(), 0);
    EXPECT_EQ(Tip(), "Ready");
}

INSTANTIATE_TEST_SUITE_P(Cases, Ignored, ::testing::ValuesIn(kIgnored), MessageName);

// These must reach Windows unchanged, including the negative lParam. 0xC123 lies in the range
// Windows uses for registered messages, so it shows that TaskbarCreated is recognised by its own
// id and not by that range.
const MessageCase kDefaults[] = {
    {WM_NULL, 0, 0, "WM_NULL"},
    {WM_CLOSE, 0, 0, "WM_CLOSE, which Windows answers by destroying the window"},
    {WM_LBUTTONDOWN, 1, 0x00140028, "a click on the window itself"},
    {WM_USER, 3, -1, "WM_USER"},
    {0xC123, 5, 6, "another registered message"},
};

class Default : public ShellTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Default, GoesToDefWindowProcAndItsResultIsReturned) {
    const MessageCase& c = GetParam();
    Start();
    const size_t from = stub::Calls().size();
    EXPECT_EQ(Send(c.message, c.wParam, c.lParam), stub::kDefWindowProcResult);
    // Exactly one more call means the procedure did nothing else before or after passing the
    // message on.
    ASSERT_EQ(stub::Calls().size(), from + 1);
    // Points into the recorded list itself, so no further call may be recorded while it is in use.
    const auto* call = std::get_if<stub::DefWindowProcCall>(&stub::Calls().back());
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->window, window_);
    EXPECT_EQ(call->message, c.message);
    EXPECT_EQ(call->wParam, c.wParam);
    EXPECT_EQ(call->lParam, c.lParam);
}

INSTANTIATE_TEST_SUITE_P(Cases, Default, ::testing::ValuesIn(kDefaults), MessageName);

// ---- Explorer restarting -------------------------------------------------------

TEST_F(ShellTest, TaskbarCreatedBringsTheIconBackWithItsLastTip) {
    Start();
    // Windows gives the same id for the same string, so this is the value the program has to
    // recognise.
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    for (const char* tip : {"Ready", "Converted Cyrillic to Lacinka"}) {
        SCOPED_TRACE(tip);
        // In the first round the tip is already Ready and nothing is converted. In the second a
        // conversion changes it, so the icon has to return with the current tip and not the
        // initial one.
        if (Tip() != tip) {
            stub::PutUnicodeText(u"Жыццё");
            Send(WM_COMMAND, ID_CYR2LAT, 0);
        }
        EXPECT_EQ(Send(taskbarCreated, 0, 0), 0);
        const stub::ShellNotifyIconCall add = stub::CallsOf<stub::ShellNotifyIconCall>().back();
        // A restarted Explorer knows nothing of the old icon, so changing it would fail; it has to
        // be added again with its full record.
        EXPECT_EQ(add.message, NIM_ADD);
        EXPECT_EQ(add.record.hWnd, window_);
        EXPECT_EQ(add.record.uID, 102u);
        EXPECT_EQ(add.record.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
        EXPECT_EQ(add.record.uCallbackMessage, WM_TRAYNOTIFY);
        EXPECT_EQ(add.record.hIcon, g_hTrayIcon);
        EXPECT_STREQ(add.record.szTip, tip);
    }
    // The message is answered with 0 by the program itself in both rounds and is not passed on to
    // Windows.
    EXPECT_TRUE(stub::CallsOf<stub::DefWindowProcCall>().empty());
}

}  // namespace
