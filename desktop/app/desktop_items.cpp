// The launcher's constant tables.
#include "desktop.h"

// Constant data behind the launcher: one row per program it can start, whose position is the index
// RunItemProgram takes, and one row per area of the home screen.
const DesktopItem conDesktopItems[DESKTOP_ITEMS] = {
    {0, 0, 89, 2, u"Music", "/nand1/programs/audio"},       {0, 1, 88, 3, u"Video", "/nand1/programs/video"},
    {0, 2, 85, 5, u"Reader", "/nand1/programs/reader"},     {0, 3, 90, 4, u"picture", "/nand1/programs/picture"},
    {0, 4, 92, 8, u"Record", "/nand1/programs/record"},     {0, 5, 86, 9, u"Explorer", "/nand1/programs/explorer"},
    {0, 6, 93, 10, u"Settings", "/nand1/programs/settings"},
};

// The first number picks the program by its position in conDesktopItems: a tap at (400, 100) lies
// within 303..516 by 58..189, so entry 1 starts video.
const HomeItem conHomeItems[HOME_ITEMS] = {
    {0, 410, 311, 410, 311, 590, 411, 62, 63}, {1, 303, 58, 303, 58, 516, 189, 51, 61},
    {2, 617, 155, 617, 155, 797, 255, 44, 46}, {3, 640, 21, 640, 21, 795, 121, 69, 70},
    {4, 642, 316, 642, 316, 782, 436, 71, 74}, {5, 40, 399, 40, 399, 190, 479, 47, 50},
    {6, 290, 323, 290, 323, 380, 413, 75, 78},
    // The decoration: its rectangle is inverted, so nothing ever hits it.
    {-1, 115, 245, 115, 245, 35, 145, 64, 68},
};
