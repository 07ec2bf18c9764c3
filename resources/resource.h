/* Ids shared by Lunora.rc and the tray program. Plain #defines only: the
   resource compiler reads this file too. */
#ifndef LUNORA_RESOURCE_H
#define LUNORA_RESOURCE_H

/* Icon groups: the first is the program file's icon, the second the tray's. */
#define IDI_MAIN 101
#define IDI_TRAY 102
#define IDR_POPUP 104

/* Command ids: the menu's items, which the hot keys post too. */
#define ID_EXIT 40001
#define ID_CYR2TRA 40002
#define ID_CYR2LAT 40003
#define ID_LAT2CYR 40004
#define ID_LAT2TRA 40005
#define ID_ABOUT 40006
#define ID_HELP 40007

#endif
