// The four conversion commands: the clipboard's text through the converter
// and back, with the outcome shown in the icon's tooltip.
#pragma once

#include "TextConverter.h"
#include "TrayIcon.h"
#include "Win32.h"

// Runs conversion command `id` (ID_CYR2TRA, ID_CYR2LAT, ID_LAT2CYR or
// ID_LAT2TRA) on the text on the clipboard: `owner` opens the clipboard,
// `converter` converts by `rules`, `icon` shows the status. Any other id does
// nothing.
// The clipboard is only changed when the converted text, or failing that
// the original text, can be put back.
void RunConversion(UINT id, HWND owner, TextConverter& converter, const RuleSet& rules, TrayIcon& icon);
