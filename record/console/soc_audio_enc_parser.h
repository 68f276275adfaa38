// The recorder console's word dispatch: the parser its console reader is given.
#pragma once

// 1, or 0 for a line it does not take ("check command plz" and the menu).
int SOC_CUI_Audio_Enc_Parser(const char* line);
