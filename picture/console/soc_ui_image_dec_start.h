// The picture console's UI start and end: the GUI layers out of the way of the video layer,
// the device's pictures as the play list, and the information request that reports it.
#pragma once

// The GUI layers "/dev/fb1" and "/dev/fb2" off; Deinit switches them on again.
void SOC_UI_Image_Dec_Init();
void SOC_UI_Image_Dec_Deinit();
// Lists emptied, the pictures of "/nand1/photo/" then "/nand2/photo/" collected and added
// (SOC_UI_Image_Dec_Filebrws_Playlist_Add), or "contents empty" when there are none.
void SOC_UI_Image_Dec_Scan_Folders();
// The collected pictures added to the play list: nothing more when none was added, "playlist
// is empty" when the list still has none, else the information request.
void SOC_UI_Image_Dec_Filebrws_Playlist_Add();
// The browser and the play list emptied, then the information request.
void SOC_UI_Image_Dec_Filebrws_Init();
