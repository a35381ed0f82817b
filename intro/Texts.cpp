#include "intro/Texts.h"

// Every character must have a glyph in the font: capital letters, digits, space and ! ( ) + = - ? / > < , .
const char scrollText[] = "WELCOME TO QUILLARION - A LITTLE INTRO BY VEXMOOR. LEAN BACK AND WATCH THE BLOBS MELT "
                          "AND MERGE WHILE THE TUNE PLAYS ON. SEE YOU AT THE NEXT PARTY. ";

const char* const pageLines[PageLineCount] = {
    // Page 1: who presents what.
    "VEXMOOR IS BACK",
    "---------------",
    "QUILLARION (C) GLIMMOTH",
    "",
    "SIT BACK AND LET THE BLOBS FLOAT",
    "WHILE THE BARS AND THE SCROLLER ROLL ON",
    // Page 2: greetings.
    "VEXMOOR SENDS GREETINGS TO",
    "",
    "TINDERLOOP - NOODLEGRID - ZINCBADGER",
    "QUASKELL - GLOWNIB - OXLUMEN",
    "CINDERMOTH - DUSKPEBBLE",
    // Page 3: credits.
    "QUILLARION WAS CRAFTED BY",
    "",
    "GRAPHICS BY PLUMCRATER",
    "CODE BY SPINDLEWORTH",
    "MUSIC BY CRICKETSPOON",
};

const TextPage textPages[PageCount] = {{0, 6}, {6, 5}, {11, 5}};
