// The picture console's UI layer: its word dispatch and the replies that come back.
#pragma once

struct SOC_Message;
struct soc_ui_layer;

// 1, or 0 for a line it does not take ("check command plz" and the menu).
int SOC_CUI_Image_Dec_Parser(const char* line);
void SOC_UI_Image_Dec_Process(SOC_Message* message);
const soc_ui_layer* SOC_UI_Image_Dec_Layer();
void SOC_UI_Image_Dec_Exit();
