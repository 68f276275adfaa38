// Bookmarks of the settings record: occupied slots first and without gaps, no duplicates, 30
// at most; labels; dropping bookmarks whose book has vanished.
#pragma once

#include "ebook_save.h"

// Label units a slot's label needs at most: a 260-unit name, "_", the page and the terminator.
constexpr int conBkMarkLabelUnits = conEbookPathUnits + 16;

int BookMark_AddBookMark(Ebook_SaveFile* rec, const char16_t* path, int namelen, int kind, int page);
int BookMark_Find(const Ebook_SaveFile* rec, const char16_t* path, int namelen, int kind, int page);
int BookMark_GetBkMarkNum(const Ebook_SaveFile* rec);
int BookMark_BkMarkFull(const Ebook_SaveFile* rec);
// 1 deleted (later slots move down), 0 when the slot is empty or not one of the 30.
int BookMark_DelOneMark(Ebook_SaveFile* rec, int slot);
void BookMark_DelAllMark(Ebook_SaveFile* rec);
void BookMark_DelNoFileNode(Ebook_SaveFile* rec);
// 1 when the file at the wide path exists; a path without "\" counts as missing.
int BookMark_FileExist(const char16_t* path);
int BookMark_Findfile(const char16_t* dir, const char16_t* name);
// Splits at the last "\" into dir and name (each of conEbookPathUnits); 0 when there is none.
int BookMark_getDirpathName(const char16_t* path, char16_t* dir, char16_t* name);
int BookMark_getfilename(const char16_t* path, char16_t* name);
// The label of a slot into label (conBkMarkLabelUnits): the file name, shortened past 40
// characters to 39, "~~~" and the last 4, then "_" and the page from 1 as "%03d".
void BookMark_MakeBkMarkName(const Ebook_SaveFile* rec, int slot, char16_t* label);
