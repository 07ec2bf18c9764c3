// The notification-area icon record: what it hands the shell, and when.
#include <cstring>

#include "TrayIcon.h"
#include "TrayTestSupport.h"

namespace {

// Drives TrayIcon records built from fake handles through Add, SetTip, Remove and Restore, then
// compares their fields and the recorded Shell_NotifyIconA calls with what is expected.
// SentToShell boils each recorded call down to a Sent, so a whole sequence can be checked in one
// comparison, order included. Flags written as numbers are sums of NIF_MESSAGE 1, NIF_ICON 2 and
// NIF_TIP 4: 7 with a tip, 3 without. The call log is shared stub state, so the expected sequences
// hold only if a test starts with it empty.
const HWND kWindow = Fake<HWND>(0x5000);
const HICON kIcon = Fake<HICON>(0x6000);
constexpr UINT kId = 102;
constexpr UINT kCallback = 0x505;

// What one Shell_NotifyIconA call was given: the message, and the flags and
// tip of the record.
struct Sent {
    DWORD message;
    UINT flags;
    std::string tip;
    bool operator==(const Sent& o) const { return message == o.message && flags == o.flags && tip == o.tip; }
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Sent.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << "{message " << s.message << ", flags " << s.flags << ", tip \"" << s.tip << "\"}";
}

std::vector<Sent> SentToShell() {
    std::vector<Sent> sent;
    for (const stub::ShellNotifyIconCall& c : stub::CallsOf<stub::ShellNotifyIconCall>()) {
        // The char array becomes a string up to its first NUL, so leftovers behind the terminator
        // do not count in comparisons.
        sent.push_back(Sent{c.message, c.record.uFlags, c.record.szTip});
    }
    return sent;
}

using TrayIconTest = StubTest;

TEST_F(TrayIconTest, ConstructionFillsTheBlockAndCallsNothing) {
    TrayIcon icon(kWindow, kCallback, kId, kIcon, "Ready");
    // Six four-byte fields and a 64-byte tip: 24 + 64 = 88.
    EXPECT_EQ(icon.cbSize, 88u);
    EXPECT_EQ(icon.hWnd, kWindow);
    EXPECT_EQ(icon.uID, kId);
    EXPECT_EQ(icon.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(icon.uCallbackMessage, kCallback);
    EXPECT_EQ(icon.hIcon, kIcon);
    EXPECT_STREQ(icon.szTip, "Ready");
    EXPECT_EQ(icon.added, 0);
    EXPECT_TRUE(stub::Calls().empty());
}

TEST_F(TrayIconTest, WithoutATipTheFlagsLeaveTheTipOut) {
    TrayIcon icon(kWindow, kCallback, kId, kIcon, nullptr);
    EXPECT_EQ(icon.uFlags, NIF_MESSAGE | NIF_ICON);
    EXPECT_EQ(icon.szTip[0], '\0');
    icon.Add();
    icon.SetTip("Converted Cyrillic to Lacinka");  // the first text brings NIF_TIP back
    EXPECT_EQ(SentToShell(), (std::vector<Sent>{{NIM_ADD, 3, ""}, {NIM_MODIFY, 7, "Converted Cyrillic to Lacinka"}}));
}

TEST_F(TrayIconTest, TheShellIsGivenTheRecordItself) {
    TrayIcon icon(kWindow, kCallback, kId, kIcon, "Ready");
    icon.Add();
    const auto calls = stub::CallsOf<stub::ShellNotifyIconCall>();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, NIM_ADD);
    // The comparison starts at the address of the icon, so the shell's record must stay the first
    // thing in TrayIcon; a member or a vtable pointer in front would shift it.
    EXPECT_EQ(std::memcmp(&calls[0].record, &icon, sizeof calls[0].record), 0)
        << "the shell reads the block at the record's own address";
    EXPECT_EQ(calls[0].record.cbSize, 88u);
    EXPECT_EQ(calls[0].record.hWnd, kWindow);
    EXPECT_EQ(calls[0].record.uID, kId);
    EXPECT_EQ(calls[0].record.uFlags, 7u);
    EXPECT_EQ(calls[0].record.uCallbackMessage, kCallback);
    EXPECT_EQ(calls[0].record.hIcon, kIcon);
    EXPECT_STREQ(calls[0].record.szTip, "Ready");
}

TEST_F(TrayIconTest, AddAndRemoveEachCallTheShellOnce) {
    TrayIcon icon(kWindow, kCallback, kId, kIcon, "Ready");
    icon.Add();
    // A repeated Add is swallowed and added stays 1: it is a flag, not a count.
    icon.Add();
    EXPECT_EQ(icon.added, 1);
    icon.Remove();
    icon.Remove();
    EXPECT_EQ(icon.added, 0);
    EXPECT_EQ(SentToShell(), (std::vector<Sent>{{NIM_ADD, 7, "Ready"}, {NIM_DELETE, 7, "Ready"}}));
}

TEST_F(TrayIconTest, SetTipWhileNotAddedDoesNothing) {
    TrayIcon icon(kWindow, kCallback, kId, kIcon, "Ready");
    // Raw bytes, so that a change to any member shows, added included.
    unsigned char before[sizeof icon];
    std::memcpy(before, &icon, sizeof icon);
    icon.SetTip("Converted Cyrillic to Lacinka");
    icon.SetTip(nullptr);
    EXPECT_TRUE(stub::Calls().empty());
    EXPECT_EQ(std::memcmp(before, &icon, sizeof icon), 0) << "the record changed";

    icon.Add();
    icon.Remove();
    icon.SetTip("Converted Cyrillic to Lacinka");  // after Remove too
    // The two are NIM_ADD and NIM_DELETE; a SetTip that got through would make three.
    EXPECT_EQ(SentToShell().size(), 2u);
    EXPECT_STREQ(icon.szTip, "Ready");
}

TEST_F(TrayIconTest, EachTipReplacesTheWholeLastOne) {
    TrayIcon icon(kWindow, kCallback, kId, kIcon, "Ready");
    icon.Add();
    icon.SetTip("Converted Cyrillic to Transliteration");
    // 28 characters over 37: without a new terminator the end of the longer text would still show.
    icon.SetTip("Failed to set Clipboard data");
    EXPECT_STREQ(icon.szTip, "Failed to set Clipboard data");
    EXPECT_EQ(SentToShell(), (std::vector<Sent>{{NIM_ADD, 7, "Ready"},
                                                {NIM_MODIFY, 7, "Converted Cyrillic to Transliteration"},
                                                {NIM_MODIFY, 7, "Failed to set Clipboard data"}}));
}

TEST_F(TrayIconTest, SetTipWithoutATextDropsTheTipFlagButStillModifies) {
    TrayIcon icon(kWindow, kCallback, kId, kIcon, "Ready");
    icon.Add();
    icon.SetTip(nullptr);
    EXPECT_EQ(icon.uFlags, NIF_MESSAGE | NIF_ICON);
    // The old text stays in the record; with NIF_TIP gone (7 - 4 = 3) the shell does not look at
    // it.
    EXPECT_STREQ(icon.szTip, "Ready");
    EXPECT_EQ(SentToShell().back(), (Sent{NIM_MODIFY, 3, "Ready"}));
}

struct LongTipCase {
    size_t length;
    const char* why;
};
void PrintTo(const LongTipCase& c, std::ostream* os) { *os << c.why; }

// 63 characters and the NUL fill the 64 bytes, so the cases sit on both sides of that edge.
const LongTipCase kLongTips[] = {
    {62, "fits"},
    {63, "fits exactly"},
    {64, "one too many"},
    {200, "far too long"},
};

class LongTip : public StubTest, public ::testing::WithParamInterface<LongTipCase> {};

TEST_P(LongTip, IsCutTo63CharactersAndNothingPastTheBlockIsWritten) {
    std::string text;
    for (size_t i = 0; i < GetParam().length; ++i) text += static_cast<char>('A' + i % 26);
    // substr stops at the end of a shorter text, so the 62-character case expects all 62.
    const std::string shown = text.substr(0, 63);

    TrayIcon icon(kWindow, kCallback, kId, kIcon, text.c_str());
    icon.added = 0x5A5A5A5A;  // a guard right after szTip; any true value counts as added
    EXPECT_EQ(icon.szTip, shown);
    icon.SetTip(text.c_str());
    EXPECT_EQ(icon.szTip, shown);
    EXPECT_EQ(icon.added, 0x5A5A5A5A) << "written past szTip";
    EXPECT_EQ(LastTipShown(), shown);
}

// GoogleTest wants unique parameter names, so no two cases may share the same reason text.
INSTANTIATE_TEST_SUITE_P(Cases, LongTip, ::testing::ValuesIn(kLongTips),
                         [](const auto& info) { return NameFrom(info.param.why); });

TEST_F(TrayIconTest, RestorePutsTheIconBackWithItsTipOnlyWhileAdded) {
    TrayIcon icon(kWindow, kCallback, kId, kIcon, "Ready");
    icon.Restore();
    EXPECT_TRUE(stub::Calls().empty()) << "never added: nothing to restore";

    icon.Add();
    icon.SetTip("Converted Lacinka to Cyrillic");
    // Unlike a second Add, Restore sends NIM_ADD although added is already set.
    icon.Restore();
    EXPECT_EQ(SentToShell().back(), (Sent{NIM_ADD, 7, "Converted Lacinka to Cyrillic"}));
    EXPECT_EQ(icon.added, 1);

    icon.Remove();
    icon.Restore();
    EXPECT_EQ(SentToShell().back(), (Sent{NIM_DELETE, 7, "Converted Lacinka to Cyrillic"})) << "removed: no add";
}

}  // namespace
