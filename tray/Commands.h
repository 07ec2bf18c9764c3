// The four conversion commands: the clipboard's text through the converter
// and back, with the outcome shown in the icon's tooltip.
#pragma once

#include "TextConverter.h"
#include "TrayIcon.h"
#include "Win32.h"

// True for ID_CYR2TRA, ID_CYR2LAT, ID_LAT2CYR and ID_LAT2TRA.
bool IsConversionCommand(UINT id);

// Runs conversion command `id` on the text on the clipboard: `owner` opens
// the clipboard, `converter` converts, `icon` shows the status. Any other
// id does nothing. The clipboard is only changed when the converted text,
// or failing that the original text, can be put back.
void RunConversion(UINT id, HWND owner, TextConverter& converter, TrayIcon& icon);
