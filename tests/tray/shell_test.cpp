// The tray shell on the stand-in: start-up and exit in their order, the
// window procedure's routing, hot keys, the icon's menu, the two boxes and
// Explorer restarting.
#include <cstdlib>
#include <new>

#include "EngineTestSupport.h"
#include "TrayApp.h"
#include "TrayTestSupport.h"
#include "resource.h"

// Deleting the record and the converter is noted among the Win32 calls, so
// that the order of destruction reads as one list.
namespace {
bool g_noteDeletes = false;
void NoteDelete(void* p) {
    if (!g_noteDeletes || p == nullptr) return;
    const char* what = p == g_trayIcon ? "delete TrayIcon" : p == g_converter ? "delete TextConverter" : nullptr;
    if (!what) return;
    g_noteDeletes = false;  // noting allocates and frees too
    stub::Note(what);
    g_noteDeletes = true;
}
}  // namespace

// GCC sees malloc'd memory given to free inside a replaced operator delete
// and warns of a mismatch; the pair is ours and matches.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    NoteDelete(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const HINSTANCE kInstance = Fake<HINSTANCE>(0x400000);
constexpr UINT kCtrlAlt = MOD_CONTROL | MOD_ALT;
using Args = std::vector<uintptr_t>;
using Names = std::vector<std::string>;
using stub::Arg;

const std::string kAbout = std::string(6, ' ') +
                           "Converter of Belarusian text to/from kirylica and lacinka\n" + "\n" +
                           std::string(20, ' ') +
                           "Report bugs to https://github.com/lunora-by/lunora/issues\n";

std::string HelpText() {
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
        if (&line != &kLines[0].second) text += '\n';  // between lines, not after the last
        text += std::string(static_cast<size_t>(spaces), ' ') + line;
    }
    return text;
}

class ShellTest : public StubTest {
protected:
    void SetUp() override {
        StubTest::SetUp();
        g_noteDeletes = true;
    }
    void TearDown() override {
        if (g_hWnd && stub::WindowAlive(g_hWnd)) DestroyWindow(g_hWnd);
        g_hWnd = nullptr;
        g_noteDeletes = false;
        stub::SetIdleHook(nullptr);
        stub::SetCallHook(nullptr);
        StubTest::TearDown();
    }

    void Start() {
        ASSERT_TRUE(StartTray(kInstance));
        ASSERT_NE(g_hWnd, nullptr);
        window_ = g_hWnd;
    }
    // A message straight to the window procedure.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
        return TrayWndProc(window_, message, wParam, lParam);
    }
    // What the message loop would do with everything queued.
    void Pump() {
        while (!stub::Queue().empty()) {
            MSG m;
            GetMessageA(&m, nullptr, 0, 0);
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    std::string Tip() const { return g_trayIcon ? g_trayIcon->szTip : "(no record)"; }

    HWND window_ = nullptr;
};

// ---- Start-up ------------------------------------------------------------

TEST_F(ShellTest, StartUpRegistersTheClassThenMakesTheHiddenWindowAndTheHotKeys) {
    Start();
    const stub::Call appIcon = stub::CallsTo("LoadIconA").at(0);
    const stub::Call arrow = stub::CallsTo("LoadCursorA").at(0);
    const stub::Call brush = stub::CallsTo("GetStockObject").at(0);
    EXPECT_EQ(appIcon.args, (Args{0, Arg(IDI_APPLICATION)}));
    EXPECT_EQ(arrow.args, (Args{0, Arg(IDC_ARROW)}));
    EXPECT_EQ(brush.args, (Args{static_cast<uintptr_t>(WHITE_BRUSH)}));

    const stub::Call reg = stub::CallsTo("RegisterClassA").at(0);
    EXPECT_EQ(reg.args, (Args{0, Arg(&TrayWndProc), 0, 0, Arg(kInstance), appIcon.result, arrow.result,
                              brush.result, 0}));
    EXPECT_EQ(reg.texts, Names{"TTWin32TrayApp123"});

    const stub::Call create = stub::CallsTo("CreateWindowExA").at(0);
    EXPECT_EQ(create.args,
              (Args{0, 0, WS_OVERLAPPEDWINDOW, 10, 10, 10, 10, 0, 0, Arg(kInstance), 0}));
    EXPECT_EQ(create.texts.at(0), "TTWin32TrayApp123");
    EXPECT_EQ(create.result, Arg(window_));

    EXPECT_EQ(stub::CallsTo("ShowWindow").at(0).args, (Args{Arg(window_), SW_HIDE}));
    std::vector<Args> hotKeys;
    for (const stub::Call& c : stub::CallsTo("RegisterHotKey")) hotKeys.push_back(c.args);
    EXPECT_EQ(hotKeys, (std::vector<Args>{{Arg(window_), 1, kCtrlAlt, 'T'},
                                          {Arg(window_), 2, kCtrlAlt, 'L'},
                                          {Arg(window_), 3, kCtrlAlt, 'C'}}));

    Names order;
    for (const std::string& n : stub::CallNames()) {
        if (n == "RegisterClassA" || n == "CreateWindowExA" || n == "ShowWindow" || n == "RegisterHotKey") {
            order.push_back(n);
        }
    }
    EXPECT_EQ(order, (Names{"RegisterClassA", "CreateWindowExA", "ShowWindow", "RegisterHotKey",
                            "RegisterHotKey", "RegisterHotKey"}));
    EXPECT_EQ(stub::CallsTo("RegisterWindowMessageA").at(0).texts, Names{"TaskbarCreated"});
}

TEST_F(ShellTest, CreatingTheWindowShowsTheIconWithReadyBeforeMakingTheConverter) {
    bool recordAtAdd = false;
    bool converterAtAdd = true;
    stub::SetCallHook([&](const stub::Call& c) {
        if (c.name == "Shell_NotifyIconA" && c.args[0] == NIM_ADD) {
            recordAtAdd = g_trayIcon != nullptr;
            converterAtAdd = g_converter != nullptr;
        }
    });
    const size_t before = stub::Calls().size();
    Start();
    const Names inCreate = NamesSince(before);
    const auto at = [&](const std::string& n) {
        return std::find(inCreate.begin(), inCreate.end(), n) - inCreate.begin();
    };
    EXPECT_LT(at("CreateWindowExA"), at("Shell_NotifyIconA"));
    EXPECT_LT(at("Shell_NotifyIconA"), at("ShowWindow")) << "all of it inside CreateWindowExA";

    const stub::Call trayIcon = stub::CallsTo("LoadIconA").at(1);
    const stub::Call menu = stub::CallsTo("LoadMenuA").at(0);
    EXPECT_EQ(trayIcon.args, (Args{Arg(kInstance), IDI_TRAY}));
    EXPECT_EQ(menu.args, (Args{Arg(kInstance), IDR_POPUP}));
    EXPECT_LT(at("LoadMenuA"), at("Shell_NotifyIconA"));
    EXPECT_EQ(Arg(g_hTrayIcon), trayIcon.result);
    EXPECT_EQ(Arg(g_hMenu), menu.result);

    const stub::Call add = stub::CallsTo("Shell_NotifyIconA").at(0);
    EXPECT_EQ(add.args, (Args{NIM_ADD, 88, Arg(window_), 102, 7, WM_TRAYNOTIFY, trayIcon.result}));
    EXPECT_EQ(add.texts, Names{"Ready"});
    EXPECT_TRUE(recordAtAdd);
    EXPECT_FALSE(converterAtAdd) << "the converter comes after the icon";
    EXPECT_NE(g_converter, nullptr);
    EXPECT_EQ(stub::ShownTip(window_, 102), "Ready");
}

TEST_F(ShellTest, WhenTheClassCannotBeRegisteredNothingIsMadeAndTheResultIs0) {
    stub::FailRegisterClass(true);
    EXPECT_EQ(RunTrayApp(kInstance), 0);
    for (const char* never : {"CreateWindowExA", "Shell_NotifyIconA", "LoadMenuA", "RegisterHotKey",
                              "GetMessageA", "ShowWindow"}) {
        EXPECT_TRUE(stub::CallsTo(never).empty()) << never;
    }
    EXPECT_EQ(g_trayIcon, nullptr);
    EXPECT_EQ(g_converter, nullptr);
}

TEST_F(ShellTest, AHotKeyAnotherProgramHoldsIsMissingAndTheOthersWork) {
    stub::FailRegisterHotKey(HK_CYR2TRA);
    Start();
    EXPECT_EQ(stub::CallsTo("RegisterHotKey").size(), 3u);
    EXPECT_FALSE(stub::PressHotKey(kCtrlAlt, 'T'));
    stub::PutUnicodeText(u"Жыццё");
    EXPECT_TRUE(stub::PressHotKey(kCtrlAlt, 'L'));
    Pump();
    EXPECT_EQ(Tip(), "Converted Cyrillic to Lacinka");
    Send(WM_COMMAND, ID_CYR2TRA, 0);  // still on the menu
    EXPECT_EQ(Tip(), "Converted Cyrillic to Transliteration");
}

// ---- A whole run ----------------------------------------------------------

// Each step runs when the loop finds its queue empty, as the user would act.
void Script(std::vector<std::function<void()>> steps, size_t& done) {
    stub::SetIdleHook([steps = std::move(steps), &done] {
        if (done < steps.size()) steps[done++]();
    });
}

TEST_F(ShellTest, ARunConvertsByHotKeyThenExitsFromTheMenuInTheFixedOrder) {
    size_t done = 0;
    Script({[] {
                stub::PutUnicodeText(u"Беларусь");
                EXPECT_TRUE(stub::PressHotKey(kCtrlAlt, 'L'));
            },
            [] {
                EXPECT_EQ(stub::ClipboardUnicodeText(), u"Biełaruś");
                EXPECT_EQ(stub::ShownTip(g_hWnd, 102), "Converted Cyrillic to Lacinka");
                stub::ChooseMenuItem(ID_EXIT);
                EXPECT_TRUE(stub::MouseOnIcon(g_hWnd, 102, WM_RBUTTONDOWN));
            }},
           done);
    EXPECT_EQ(RunTrayApp(kInstance), 0);
    EXPECT_FALSE(stub::Starved()) << "the loop ended for want of messages, not on WM_QUIT";
    EXPECT_EQ(done, 2u);

    const stub::Call icon = stub::CallsTo("LoadIconA").at(1);
    const stub::Call menu = stub::CallsTo("LoadMenuA").at(0);
    const std::vector<stub::Call>& calls = stub::Calls();
    size_t from = 0;
    while (from < calls.size() && calls[from].name != "DestroyWindow") ++from;
    std::vector<std::string> ending;
    for (size_t i = from; i < calls.size() && calls[i].name != "GetMessageA"; ++i) {
        const stub::Call& c = calls[i];
        std::string event = c.name;
        if (c.name == "Shell_NotifyIconA") event += c.args[0] == NIM_DELETE ? " NIM_DELETE" : " other";
        if (c.name == "DestroyIcon") event += c.args[0] == icon.result ? " tray icon" : " other";
        if (c.name == "DestroyMenu") event += c.args[0] == menu.result ? " popup menu" : " other";
        if (c.name == "PostQuitMessage") event += " " + std::to_string(c.args[0]);
        ending.push_back(event);
    }
    EXPECT_EQ(ending, (Names{"DestroyWindow", "Shell_NotifyIconA NIM_DELETE", "delete TrayIcon",
                             "delete TextConverter", "DestroyIcon tray icon", "DestroyMenu popup menu",
                             "PostQuitMessage 0"}));
    const HWND window = reinterpret_cast<HWND>(stub::CallsTo("CreateWindowExA").at(0).result);
    EXPECT_FALSE(stub::IconShown(window, 102));
    EXPECT_FALSE(stub::WindowAlive(window));
    EXPECT_EQ(g_trayIcon, nullptr);
    EXPECT_EQ(g_converter, nullptr);
}

TEST_F(ShellTest, WmCloseEndsTheProgramAsExitDoes) {
    size_t done = 0;
    Script({[] { PostMessageA(g_hWnd, WM_CLOSE, 0, 0); }}, done);
    EXPECT_EQ(RunTrayApp(kInstance), 0);
    EXPECT_FALSE(stub::Starved());
    EXPECT_EQ(stub::CallsTo("DefWindowProcA").at(0).args.at(1), WM_CLOSE);
    const stub::Call last = stub::CallsTo("Shell_NotifyIconA").back();
    EXPECT_EQ(last.args[0], NIM_DELETE);
    EXPECT_EQ(g_trayIcon, nullptr);
}

// ---- The window procedure's routing ----------------------------------------

TEST_F(ShellTest, ConversionCommandsRunOnTheClipboard) {
    struct Case {
        WPARAM wParam;
        std::u16string in;
        std::u16string want;
        const char* tip;
    };
    const Case kCases[] = {
        {ID_CYR2TRA, u"Жыццё", u"Zyccio", "Converted Cyrillic to Transliteration"},
        {ID_CYR2LAT, u"Жыццё", u"Žyccio", "Converted Cyrillic to Lacinka"},
        {ID_LAT2CYR, u"Žyccio", u"Жыццё", "Converted Lacinka to Cyrillic"},
        {ID_LAT2TRA, u"Žyccio", u"Zyccio", "Converted Lacinka to Transliteration"},
        {0x10000 | ID_CYR2LAT, u"я", u"ja", "Converted Cyrillic to Lacinka"},  // the high word is ignored
    };
    Start();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tip);
        stub::PutUnicodeText(c.in);
        EXPECT_EQ(Send(WM_COMMAND, c.wParam, 0), 0);
        EXPECT_EQ(stub::ClipboardUnicodeText(), c.want) << Describe(stub::ClipboardUnicodeText());
        EXPECT_EQ(Tip(), c.tip);
        EXPECT_EQ(stub::ShownTip(window_, 102), c.tip);
        EXPECT_EQ(stub::CallsTo("OpenClipboard").back().args, Args{Arg(window_)});
    }
}

TEST_F(ShellTest, AboutAndHelpShowTheirTextsByteForByte) {
    Start();
    stub::PutUnicodeText(u"Жыццё");
    const Clipboard before = TakeClipboard();
    EXPECT_EQ(Send(WM_COMMAND, ID_ABOUT, 0), 0);
    EXPECT_EQ(Send(WM_COMMAND, ID_HELP, 0), 0);
    const std::vector<stub::Call> boxes = stub::CallsTo("MessageBoxA");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].args, (Args{Arg(window_), MB_OK}));
    EXPECT_EQ(boxes[0].texts, (Names{kAbout, "About"}));
    EXPECT_EQ(boxes[1].args, (Args{Arg(window_), MB_OK}));
    EXPECT_EQ(boxes[1].texts, (Names{HelpText(), "Help!"}));

    const std::string help = boxes[1].texts[0];
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 21) << "22 lines";
    EXPECT_NE(help.back(), '\n');
    EXPECT_NE(help.find("\n   (keyboard shortcut - Ctrl+Alt+L)\n"), std::string::npos);
    EXPECT_EQ(kAbout.back(), '\n');

    EXPECT_EQ(Tip(), "Ready") << "the boxes leave the status alone";
    EXPECT_EQ(TakeClipboard(), before);
    EXPECT_TRUE(stub::CallsTo("OpenClipboard").empty());
}

TEST_F(ShellTest, ExitDestroysTheWindow) {
    Start();
    EXPECT_EQ(Send(WM_COMMAND, ID_EXIT, 0), 0);
    EXPECT_FALSE(stub::WindowAlive(window_));
    EXPECT_EQ(stub::CallsTo("PostQuitMessage").at(0).args, Args{0});
    EXPECT_FALSE(stub::IconShown(window_, 102));
}

TEST_F(ShellTest, OtherCommandIdsDoNothing) {
    Start();
    stub::PutUnicodeText(u"Жыццё");
    const size_t before = stub::Calls().size();
    for (WPARAM id : {0u, 1u, 102u, 40000u, 40008u, 40100u, 0xFFFFu}) {
        EXPECT_EQ(Send(WM_COMMAND, id, 0), 0) << id;
    }
    EXPECT_EQ(NamesSince(before), Names{});
}

TEST_F(ShellTest, UnhandledMessagesGoToDefWindowProcAndItsResultIsReturned) {
    Start();
    stub::SetDefWindowProcResult(0x1234);
    const UINT other = RegisterWindowMessageA("SomeOtherProgramsMessage");
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case kCases[] = {{WM_NULL, 0, 0},       {WM_PAINT, 0, 0},      {WM_TIMER, 7, 0},
                           {WM_LBUTTONDOWN, 1, 0x00140028}, {WM_USER, 3, -1}, {other, 5, 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        const size_t before = stub::Calls().size();
        EXPECT_EQ(Send(c.message, c.wParam, c.lParam), 0x1234);
        ASSERT_EQ(NamesSince(before), Names{"DefWindowProcA"});
        EXPECT_EQ(stub::Calls().back().args,
                  (Args{Arg(window_), c.message, c.wParam, static_cast<uintptr_t>(c.lParam)}));
    }
    // Handled messages return 0 and never reach it.
    const size_t before = stub::Calls().size();
    EXPECT_EQ(Send(WM_COMMAND, 40100, 0), 0);
    EXPECT_EQ(Send(WM_HOTKEY, 9, 0), 0);
    EXPECT_EQ(Send(WM_TRAYNOTIFY, 102, WM_MOUSEMOVE), 0);
    EXPECT_EQ(NamesSince(before), Names{});
}

// ---- Hot keys ----------------------------------------------------------------

TEST_F(ShellTest, HotKeysPostTheirCommandsForTheLoopToRun) {
    struct Case {
        WPARAM hotKey;
        UINT command;  // 0: none
        const char* tip;
    };
    const Case kCases[] = {
        {1, ID_CYR2TRA, "Converted Cyrillic to Transliteration"},
        {2, ID_CYR2LAT, "Converted Cyrillic to Lacinka"},
        {3, ID_LAT2CYR, "Converted Lacinka to Cyrillic"},
        {0x10002, ID_CYR2LAT, "Converted Cyrillic to Lacinka"},  // the id is the low word
        {0, 0, nullptr},
        {4, 0, nullptr},
        {static_cast<WPARAM>(-2), 0, nullptr},  // the system's own hot keys
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.hotKey);
        stub::Reset();
        Start();
        stub::PutUnicodeText(u"Жыццё");
        const size_t before = stub::Calls().size();
        EXPECT_EQ(Send(WM_HOTKEY, c.hotKey, static_cast<LPARAM>(kCtrlAlt)), 0);
        const std::vector<MSG> queued = stub::Queue();
        if (c.command == 0) {
            EXPECT_TRUE(queued.empty());
            EXPECT_EQ(NamesSince(before), Names{});
        } else {
            ASSERT_EQ(queued.size(), 1u);
            EXPECT_EQ(queued[0].hwnd, window_);
            EXPECT_EQ(queued[0].message, WM_COMMAND);
            EXPECT_EQ(queued[0].wParam, c.command);
            EXPECT_EQ(queued[0].lParam, 0);
            EXPECT_TRUE(stub::CallsTo("OpenClipboard").empty()) << "runs later, from the queue";
            Pump();
            EXPECT_EQ(Tip(), c.tip);
        }
        DestroyWindow(window_);
    }
}

TEST_F(ShellTest, TheThreeCombinationsReachTheirCommands) {
    struct Case {
        UINT modifiers;
        UINT key;
        const char* tip;  // null: nothing is registered for it
    };
    const Case kCases[] = {
        {kCtrlAlt, 'T', "Converted Cyrillic to Transliteration"},
        {kCtrlAlt, 'L', "Converted Cyrillic to Lacinka"},
        {kCtrlAlt, 'C', "Converted Lacinka to Cyrillic"},
        {kCtrlAlt, 'X', nullptr},
        {MOD_CONTROL, 'L', nullptr},
    };
    Start();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)));
        g_trayIcon->SetTip("Ready");
        stub::PutUnicodeText(u"Жыццё");
        EXPECT_EQ(stub::PressHotKey(c.modifiers, c.key), c.tip != nullptr);
        Pump();
        EXPECT_EQ(Tip(), c.tip ? c.tip : "Ready");
    }
}

struct FullQueueCase {
    int failures;  // PostMessageA calls that fail
    bool posted;   // else the command ran at once
    const char* why;
};
const FullQueueCase kFullQueue[] = {
    {0, true, "room in the queue"},
    {1, true, "a second try finds room"},
    {2, true, "a third try finds room"},
    {3, false, "still full after the tries: run now"},
    {stub::kAlways, false, "full for good: run now"},
};

void PrintTo(const FullQueueCase& c, std::ostream* os) { *os << c.why; }

class FullQueue : public ShellTest, public ::testing::WithParamInterface<FullQueueCase> {};

TEST_P(FullQueue, NeitherHangsNorLosesTheCommand) {
    const FullQueueCase& c = GetParam();
    Start();
    stub::PutUnicodeText(u"я");
    stub::FailPostMessage(c.failures);
    EXPECT_NO_THROW(Send(WM_HOTKEY, HK_CYR2LAT, 0));
    const size_t tries = stub::CallsTo("PostMessageA").size();
    EXPECT_GE(tries, 1u);
    EXPECT_LE(tries, 10u) << "retried without end";
    if (c.posted) {
        EXPECT_EQ(tries, static_cast<size_t>(c.failures) + 1);
        EXPECT_EQ(stub::ClipboardUnicodeText(), u"я") << "not yet: it waits in the queue";
        ASSERT_EQ(stub::Queue().size(), 1u);
        Pump();
    } else {
        EXPECT_TRUE(stub::Queue().empty());
    }
    EXPECT_EQ(stub::ClipboardUnicodeText(), u"ja");
    EXPECT_EQ(Tip(), "Converted Cyrillic to Lacinka");
    EXPECT_EQ(stub::OpenCount(), 1) << "run exactly once";
}

INSTANTIATE_TEST_SUITE_P(Cases, FullQueue, ::testing::ValuesIn(kFullQueue),
                         [](const auto& info) { return "failures_" + std::to_string(info.index); });

// ---- The icon's menu ---------------------------------------------------------

TEST_F(ShellTest, OnlyARightButtonPressOpensTheMenu) {
    Start();
    for (UINT mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP,
                       WM_RBUTTONDBLCLK, WM_MBUTTONDOWN}) {
        const size_t before = stub::Calls().size();
        EXPECT_EQ(Send(WM_TRAYNOTIFY, 102, static_cast<LPARAM>(mouse)), 0);
        EXPECT_EQ(NamesSince(before), Names{}) << "mouse message " << mouse;
    }
}

TEST_F(ShellTest, ARightButtonPressOpensThePopupAtTheCursor) {
    Start();
    const uintptr_t menu = stub::CallsTo("LoadMenuA").at(0).result;
    for (WPARAM wParam : {WPARAM{102}, WPARAM{0}, WPARAM{7}}) {  // wParam is not looked at
        SCOPED_TRACE(wParam);
        stub::PlaceCursor(900, 700 + static_cast<int>(wParam));
        const size_t before = stub::Calls().size();
        EXPECT_EQ(Send(WM_TRAYNOTIFY, wParam, WM_RBUTTONDOWN), 0);
        ASSERT_EQ(NamesSince(before), (Names{"GetCursorPos", "SetForegroundWindow", "GetSubMenu",
                                             "TrackPopupMenu", "SendMessageA", "DefWindowProcA"}));
        const stub::Call sub = stub::CallsTo("GetSubMenu").back();
        EXPECT_EQ(sub.args, (Args{menu, 0}));
        EXPECT_EQ(stub::CallsTo("SetForegroundWindow").back().args, Args{Arg(window_)});
        EXPECT_EQ(stub::CallsTo("TrackPopupMenu").back().args,
                  (Args{sub.result, 0x28, 900, 700 + wParam, 0, Arg(window_), 0}));
        EXPECT_EQ(stub::CallsTo("SendMessageA").back().args, (Args{Arg(window_), WM_NULL, 0, 0}));
    }
    EXPECT_TRUE(stub::Queue().empty()) << "a dismissed menu sends no command";
    EXPECT_EQ(Tip(), "Ready") << "the menu itself leaves the status alone";
}

TEST_F(ShellTest, TheChosenItemArrivesAsACommand) {
    Start();
    stub::PutUnicodeText(u"Жыццё");
    stub::ChooseMenuItem(ID_CYR2TRA);
    EXPECT_TRUE(stub::MouseOnIcon(window_, 102, WM_RBUTTONDOWN));
    Pump();
    EXPECT_EQ(stub::ClipboardUnicodeText(), u"Zyccio");
    EXPECT_EQ(Tip(), "Converted Cyrillic to Transliteration");
}

// ---- Explorer restarting -------------------------------------------------------

TEST_F(ShellTest, TaskbarCreatedBringsTheIconBackWithItsLastTip) {
    Start();
    struct Step {
        std::function<void()> before;
        const char* tip;
    };
    const Step kSteps[] = {
        {[] {}, "Ready"},
        {[this] {
             stub::PutUnicodeText(u"Жыццё");
             Send(WM_COMMAND, ID_CYR2LAT, 0);
         },
         "Converted Cyrillic to Lacinka"},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.tip);
        step.before();
        stub::RestartShell();
        EXPECT_FALSE(stub::IconShown(window_, 102));
        Pump();
        EXPECT_TRUE(stub::IconShown(window_, 102));
        EXPECT_EQ(stub::ShownTip(window_, 102), step.tip);
        const stub::Call add = stub::CallsTo("Shell_NotifyIconA").back();
        EXPECT_EQ(add.args, (Args{NIM_ADD, 88, Arg(window_), 102, 7, WM_TRAYNOTIFY, Arg(g_hTrayIcon)}));
    }
    EXPECT_EQ(stub::CallsTo("DefWindowProcA").size(), 0u);
}

}  // namespace
