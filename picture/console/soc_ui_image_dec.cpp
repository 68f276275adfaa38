/*
 * Turns typed console lines into picture commands and the engine's replies into console output.
 * The layer record hands both entry points to the frame: SOC_CUI_Image_Dec_Parser picks a command
 * by the line's code, and SOC_UI_Image_Dec_Process takes the messages that come back. Commands do
 * not wait for their result, so g_ui_state and g_repeat_mode hold what the last replies said.
 * g_ui_state decides whether a play, next or previous request goes out directly or is attached to
 * a stop of the shown picture. The playlist is read under a soc_playlist_hold.
 */
#include "soc_ui_image_dec.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "soc_cmd.h"
#include "soc_cui.h"
#include "soc_cui_display.h"
#include "soc_cui_input.h"
#include "soc_cui_media_words.h"
#include "image_config.h"
#include "soc_image_dec_cmd.h"
#include "soc_image_dec_ui_slide.h"
#include "soc_imageprocess.h"
#include "soc_filebrws.h"
#include "soc_playlist.h"
#include "soc_playlist_edit.h"
#include "soc_playlist_lock.h"
#include "soc_message.h"
#include "soc_ui.h"
#include "soc_ui_image_dec_start.h"

namespace {

constexpr int32_t conPanStep = 32;

int32_t g_ui_state = SOC_IMAGE_IDLE;  // the process state last reported
// Null until a caller registers one; thumbnail replies are then handled without it.
void (*g_thumb_done)(const soc_image_thumb_info&) = nullptr;

constexpr const char* conMenu[] = {
    "\n############# Image Player Command #############",
    "#",
    "# Play New file ",
    "#\t\t: play or play -f[file_Path/file_name] or -i[Index(Playlist)] ",
    "# Previous track ",
    "#\t\t: prev or prev -f[file_Path/file_name] ",
    "# next track\t",
    "#\t\t: next or next-f[file_Path/file_name]  ",
    "# zoom ",
    "#\t\t: zoom in or zoom out ",
    "# rotation ",
    "#\t\t: rot cw or rot ccw [cw :clockwise,ccw counter clockwise] ",
    "# pan ",
    "#\t\t: pan -u, -d, -l, -r [u :up, d :down, l :left, r:right]",
    "# slide show  ",
    "#\t\t: show on or show off ",
    "# PlayList ",
    "#\t\t: list -p[file_Path] -a[file_Path/file_name] -d[file_Path/file_name]  ",
    "# config slide show ",
    "#\t\t: config show+ or -",
    "# config effect transition ",
    "#\t\t: config effect tran+ or - ",
    "# config effect type  ",
    "#\t\t: config effect type+ or - ",
    "# config slide track random\t  ",
    "#\t\t: config track random+ or - ",
    "# config track repeat  ",
    "#\t\t: config track repeat+ or - ",
    "# config frame mode ",
    "#\t\t: config frame mode+ or - ",
    "# exit  ",
    "#\t\t: exit ",
    "# Display Menu ",
    "#\t\t: help ",
    "\n#############################################",
};

void menu() {
  for (const char* line : conMenu) puts(line);
}

void invalid() {
  puts("invalid cmd!!");
  menu();
}

// Matches the phrase anywhere in the line, so text before or after it does not matter, but the
// single space inside it does.
bool has(const char* line, const char* phrase) { return strstr(line, phrase) != nullptr; }

// A view's reply: the state it leaves, or its error.
template <typename T>
void state_or_error(const void* p) {
  const auto* r = static_cast<const T*>(p);
  // A failed view command leaves the known state as it was and only shows the error.
  if (r->result == 1) g_ui_state = r->state;
  else SOC_CUI_Display_Error_Message(static_cast<uint32_t>(r->error));
}

void show_error(int32_t code) { SOC_CUI_Display_Error_Message(static_cast<uint32_t>(code)); }

int32_t frame_mode() { return SOC_UI_Image_Dec_Get_Slide()->frame_mode; }

int32_t total_tracks() {
  // The hold ends with this function, so the count is a snapshot that may be outdated once the
  // caller uses it.
  soc_playlist_hold hold;
  return SOC_Common_UI_Playlist_Get_Total_Track();
}

void play(const char* line, Soc_Cui* c) {
  SOC_CUI_Parse_File_Path(line, c->file_path);
  SOC_CUI_Parse_Index(line, &c->index);
  // A file path wins over an index: with a path the index goes out as 0, and only without one does
  // the parsed index count.
  SOC_UI_Image_Dec_Play(c->file_path[0] ? c->file_path : nullptr, c->file_path[0] ? 0 : c->index);
}

// Next or previous: while a picture is shown it is stopped first (the request waits in the
// stop chain).
void step(int32_t kind, int (*send)(int32_t)) {
  // The state is the last one reported, not a fresh query. When no request can be made, nothing is
  // sent and the shown picture stays.
  if (g_ui_state != SOC_IMAGE_SHOWING) {
    send(frame_mode());
  } else if (soc_image_step_info* request = SOC_Image_Dec_New_Step_Request(frame_mode())) {
    SOC_Image_Dec_StopInd_CMD(kind, request);
  }
}

// The pan steps of the letters after the word: r and d positive, l and u negative.
void pan(const char* line) {
  int32_t x = 0, y = 0;
  bool found = false;
  // Starts behind the three letters of "pan" and counts each direction letter, with or without a
  // dash. "pan -r -r -d" gives x = 64 and y = 32; "pan -l -r" gives 0, 0 and is still sent,
  // because found and not the sum decides.
  for (const char* p = line + 3; *p; ++p) {
    switch (*p) {
      case 'r': x += conPanStep, found = true; break;
      case 'l': x -= conPanStep, found = true; break;
      case 'd': y += conPanStep, found = true; break;
      case 'u': y -= conPanStep, found = true; break;
      default: break;
    }
  }
  if (!found) return invalid();
  printf("SOC_UI_Image_Dec_Pan!! ");
  printf("Xvalue,Yvalue [%d] [%d] \n", x, y);
  SOC_Image_Dec_Pan_CMD(x, y);
}

void show_play(const soc_image_play_info& r) {
  printf("\n#############  Play Information ####################  ");
  printf("#Track Index=%d\n", r.index);
  printf("#Track Name=%s\n", r.name);
  puts("\n#############################################");
  menu();
}

template <typename T>
void result_or_error(const void* p) {
  // For replies from which only the error matters; unlike state_or_error it leaves g_ui_state
  // alone.
  const auto* r = static_cast<const T*>(p);
  if (r->result != 1) SOC_CUI_Display_Error_Message(static_cast<uint32_t>(r->error));
}

// The play list's own picture record: the engine plays the list's current item.
const soc_playlist_edit conEdit = {
    SOC_MEDIA_PHOTO,
    SOC_IMAGE_ERR_FILE,
    SOC_IMAGE_ERR_FOLDER,
    "Error : Image Add playlist failed\n",
    "Error : Image Del playlist failed\n",
    "Faile Add playlist : (%s) path has not conform photo playlist \n",
    "Faile change playlist : (%s) path has not conform image playlist \n",
    "Error : (%s) path has not conform photo playlist \n",
    show_error,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// "list -p" a new list, "-a" adds, "-d" removes; none of them: the wrong option.
void list(const char* line, Soc_Cui* c) {
  // The options are tried in this order and the first that parses is the only one carried out, so
  // a line with both -p and -a just changes the list.
  if (SOC_CUI_Parse_Path(line, c->playlist_path) == 1) SOC_Playlist_Edit_Change(&conEdit, c->playlist_path);
  else if (SOC_CUI_Parse_Add(line, c->file_path) == 1) SOC_Playlist_Edit_Add(&conEdit, c->file_path);
  else if (SOC_CUI_Parse_Del(line, c->file_path) == 1) SOC_Playlist_Edit_Del(&conEdit, c->file_path);
  else show_error(SOC_IMAGE_ERR_WRONG_OPTION);
}

int32_t g_repeat_mode = SOC_REPEAT_NONE;  // the engine's last answer

// The list's folder, length and current item with the known repeat mode.
void list_display(void (*display)(const SOC_CUI_List_Info&)) {
  // Held until display returns, because the name passed to it is read from the list's own item.
  // Without a current item the index is 0 and the name empty.
  soc_playlist_hold hold;
  const soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
  display({SOC_CUI_Get()->playlist_path, SOC_Common_UI_Playlist_Get_Total_Track(), item ? item->index : 0,
           item ? item->name : "", g_repeat_mode});
}

void info_display(const SOC_CUI_List_Info& list) {
  SOC_CUI_Display_Image_Info(list);
  menu();
}

// Mode 0 the next of 0 -> 1 -> 2 -> 3 -> 0 after the known one, 1 to 3 that mode, above 3 nothing.
void playlist_mode(int32_t mode) {
  // g_repeat_mode changes only when a reply arrives, so two steps sent before the first answer ask
  // for the same mode. A negative mode is ignored as well.
  if (mode == 0) SOC_Image_Dec_Playlist_Mode_CMD((g_repeat_mode + 1) % 4);
  else if (mode > 0 && mode <= 3) SOC_Image_Dec_Playlist_Mode_CMD(mode);
}

// The slide settings start from the configuration record's; the pictures of the device's photo
// folders become the play list.
void ui_init() {
  SOC_CUI_Display_Set_Menu(menu);
  g_ui_state = SOC_IMAGE_IDLE;
  // Without a configuration record the slide settings stay as they are, and the transition passed
  // on below comes from them.
  if (const Image_config* config = Image_Config_Structure_Get_ptr()) {
    soc_image_dec_ui_slide* slide = SOC_UI_Image_Dec_Get_Slide();
    *slide = soc_image_dec_ui_slide{config->frame_mode,   config->slide_work_flag, config->slide_transition,
                                    config->slide_effect, config->track_random,    config->all_track_repeat};
  }
  SOC_Image_Dec_Set_Slide_Transition(SOC_UI_Image_Dec_Get_Slide()->slide_transition);
  SOC_UI_Image_Dec_Init();
  SOC_UI_Image_Dec_Scan_Folders();
}

void ui_deinit() {
  SOC_CUI_Display_Set_Menu(nullptr);
  {
    // The block ends the hold before SOC_UI_Image_Dec_Deinit runs; both lists are taken down under
    // it.
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Deinit();
    SOC_Common_UI_Filebrowser_List_Deinit();
  }
  SOC_UI_Image_Dec_Deinit();
}

void show(const char* line) {
  // In slide_state 0 means the show may run and other values block it, the reverse of the decoder
  // record's field of that name. With the show blocked, "show on" and "show off" are both dropped
  // without an error.
  const soc_image_dec_ui_slide* s = SOC_UI_Image_Dec_Get_Slide();
  if (has(line, "show on")) {
    printf("SOC_UI_Image_Dec_Slide_On ");
    if (s->slide_state != 0) return;  // the show is disabled in the settings
    // Passed on before the start command, so the show begins with the transition of the current
    // settings.
    SOC_Image_Dec_Set_Slide_Transition(s->slide_transition);
    SOC_Image_Dec_Slide_On_CMD(s->slide_effect);
  } else if (has(line, "show off")) {
    if (s->slide_state == 0) SOC_Image_Dec_Slide_Off_CMD();
  } else {
    invalid();
  }
}

constexpr soc_ui_layer conLayer = {SOC_OPCODE_PHOTO_DEC, ui_init, ui_deinit, SOC_CUI_Image_Dec_Parser,
                                   SOC_UI_Image_Dec_Process};

}  // namespace

// The record is constant and static, so the pointer stays good for the whole run and must not be
// freed.
const soc_ui_layer* SOC_UI_Image_Dec_Layer() { return &conLayer; }

// Plays a file, or the list entry at index when path is null. While a picture is shown the request
// travels with the stop command, and the file and index checks further down are not made here;
// they cover only the direct command.
void SOC_UI_Image_Dec_Play(const char* path, int32_t index) {
  if (g_ui_state == SOC_IMAGE_SHOWING) {
    if (soc_image_play_info* request = SOC_Image_Dec_New_Play_Request(path, index, frame_mode()))
      SOC_Image_Dec_StopInd_CMD(SOC_IMAGE_PENDING_PLAY, request);
    else if (path)
      show_error(SOC_IMAGE_ERR_FILE);  // a path longer than a request holds
    return;
  }
  struct stat st;
  if (path && stat(path, &st) != 0) return show_error(SOC_IMAGE_ERR_FILE);
  // Both ends are accepted: with 5 tracks 0 to 5 pass and 6 is refused. On an empty list only 0
  // passes.
  if (!path && (index < 0 || index > total_tracks())) return show_error(SOC_IMAGE_ERR_NO_CONTENT);
  SOC_Image_Dec_Play_CMD(path, index, frame_mode());
}

void SOC_UI_Image_Dec_Next_Play() { step(SOC_IMAGE_PENDING_NEXT, SOC_Image_Dec_Next_CMD); }
void SOC_UI_Image_Dec_Previous_Play() { step(SOC_IMAGE_PENDING_PREVIOUS, SOC_Image_Dec_Previous_CMD); }

void SOC_UI_Image_Dec_SetPlaylist() { SOC_Image_Dec_Playlist_Mode_CMD(SOC_REPEAT_ALL); }

// Chooses the list mode for a slide show. The repeat setting is tested first, so random matters
// only when repeat is not 1; in both, 0 is the value that switches the behaviour on. Repeat 1
// gives SOC_REPEAT_NONE whatever random says, repeat 0 with random 0 gives SOC_REPEAT_RANDOM, and
// repeat 0 with random 1 gives SOC_REPEAT_ALL.
void SOC_UI_Image_Dec_SetSlidePlaylist() {
  const soc_image_dec_ui_slide* s = SOC_UI_Image_Dec_Get_Slide();
  if (s->slide_repeat == 1) SOC_Image_Dec_Playlist_Mode_CMD(SOC_REPEAT_NONE);
  else if (s->slide_random == 0) SOC_Image_Dec_Playlist_Mode_CMD(SOC_REPEAT_RANDOM);
  else SOC_Image_Dec_Playlist_Mode_CMD(SOC_REPEAT_ALL);
}

// Returns -1 without sending only when there is neither a track nor a path; an empty path counts
// as none. A given path works with an empty list too.
int SOC_UI_Image_Dec_Thumb_Play(const char* path, int32_t index, void* buffer, int32_t width, int32_t height) {
  if (total_tracks() <= 0 && !(path && *path)) return -1;
  return SOC_Image_Dec_Thumb_Play_CMD(path, index, buffer, width, height);
}

int SOC_UI_Image_Dec_Thumb_Next_Play(int32_t index, void* buffer, int32_t width, int32_t height) {
  const int32_t total = total_tracks();
  if (total <= 0) return -1;
  // Only the upper end is limited here: with 8 tracks an index of 9 asks for 8, while a low index
  // is passed on unchanged.
  return SOC_Image_Dec_Thumb_Play_CMD(nullptr, index > total ? total : index, buffer, width, height);
}

int SOC_UI_Image_Dec_Thumb_Previous_Play(int32_t index, void* buffer, int32_t width, int32_t height) {
  if (total_tracks() <= 0) return -1;
  // The counterpart limits only the lower end: 0 becomes 1, and an index above the total is passed
  // on unchanged.
  return SOC_Image_Dec_Thumb_Play_CMD(nullptr, index < 1 ? 1 : index, buffer, width, height);
}

// The callback runs inside the message handler, for failed thumbnails too, so it has to look at
// result. The record belongs to the message, which is consumed right afterwards: copy what is
// needed later.
void SOC_UI_Image_Dec_Set_Thumb_Done(void (*done)(const soc_image_thumb_info&)) { g_thumb_done = done; }

int32_t SOC_UI_Image_Dec_Get_State() { return g_ui_state; }

void SOC_UI_Image_Dec_Exit() {
  SOC_Image_Dec_Exit_CMD();
  SOC_UI_End();
}

// Returns 0 only for a word without a case here; a known word with wrong options prints its error
// or the menu and still gives 1.
int SOC_CUI_Image_Dec_Parser(const char* line) {
  Soc_Cui* c = SOC_CUI_Get();
  const int32_t code = SOC_CUI_Media_Parse_CMD(line);
  c->last_command = code;
  // Words common to the media consoles are finished here and never reach the switch. The mode word
  // alone needs a further step, since the picture engine has to be told.
  if (SOC_CUI_Media_Common_Word(code, line)) {
    if (code == SOC_MEDIA_CMD_MODE) playlist_mode(c->mode);
    return 1;
  }
  switch (code) {
    case SOC_MEDIA_CMD_PLAY: play(line, c); break;
    case SOC_MEDIA_CMD_NEXT: SOC_UI_Image_Dec_Next_Play(); break;
    case SOC_MEDIA_CMD_PREV: SOC_UI_Image_Dec_Previous_Play(); break;
    case SOC_MEDIA_CMD_ZOOM:
      if (has(line, "zoom in")) SOC_Image_Dec_Zoom_In_CMD();
      else if (has(line, "zoom out")) SOC_Image_Dec_Zoom_Out_CMD();
      else invalid();
      break;
    case SOC_MEDIA_CMD_ROT:
      if (has(line, "rot ccw")) SOC_Image_Dec_Rotation_CounterClockwize_CMD(0);
      else if (has(line, "rot cw")) SOC_Image_Dec_Rotation_Clockwize_CMD(0);
      else invalid();
      break;
    case SOC_MEDIA_CMD_PAN: pan(line); break;
    case SOC_MEDIA_CMD_EFFECTOUT: SOC_Image_Dec_EffectOut_CMD(); break;
    case SOC_MEDIA_CMD_SHOW: show(line); break;
    case SOC_MEDIA_CMD_LIST: list(line, c); break;
    case SOC_MEDIA_CMD_INFO: SOC_Image_Dec_Get_Info_CMD(); break;
    case SOC_MEDIA_CMD_CONFIG:
      if (!SOC_UI_Image_Dec_Config(SOC_CUI_Parse_Config(line))) invalid();
      // Done after each config word, whichever setting it was meant for and even when it was
      // refused.
      SOC_Image_Dec_Set_Slide_Transition(SOC_UI_Image_Dec_Get_Slide()->slide_transition);
      break;
    case SOC_MEDIA_CMD_HDMI: {  // a frame set of the given size; nothing without one
      int32_t w = 0, h = 0;
      SOC_CUI_Parse_HDMI(line, &w, &h);
      if (w > 0 || h > 0) SOC_Image_Dec_Set_HDMI_CMD(1, w, h);
      break;
    }
    case SOC_MEDIA_CMD_MUTE:
      // Only the spelling is checked; a correct mute word sends nothing.
      if (!has(line, "mute on") && !has(line, "mute off")) invalid();
      break;
    case SOC_MEDIA_CMD_EXIT: SOC_UI_Image_Dec_Exit(); break;
    case SOC_MEDIA_CMD_HELP: menu(); break;
    // These words are accepted without any action, which keeps them out of the default case and
    // its menu.
    case SOC_MEDIA_CMD_OPEN:
    case SOC_MEDIA_CMD_CLOSE:
    case SOC_MEDIA_CMD_STOP:
    case SOC_MEDIA_CMD_PAUSE:
    case SOC_MEDIA_CMD_RESUME:
    case SOC_MEDIA_CMD_REW:
    case SOC_MEDIA_CMD_FF:
    case SOC_MEDIA_CMD_START:
    case SOC_MEDIA_CMD_SEARCH:
    case SOC_MEDIA_CMD_SET:
    case SOC_MEDIA_CMD_DESTRES:
    case SOC_MEDIA_CMD_SCAP: break;
    case SOC_MEDIA_CMD_REC: SOC_CUI_Parse_File_Path(line, c->file_path); break;
    default:  // the closing row, "thumb", "sst", "selst", "chst" and the words not built here
      puts("\n############# check command plz ####################");
      menu();
      return 0;
  }
  return 1;
}

void SOC_UI_Image_Dec_Process(SOC_Message* m) {
  const void* p = m->payload;
  // A reply without a payload skips both branches and is just consumed.
  if (m->direction == SOC_MSG_REPLY && p) {
    switch (m->type) {
      case SOC_IMAGE_SLIDE:
      case SOC_IMAGE_NEXT:
      case SOC_IMAGE_PREVIOUS:
      case SOC_IMAGE_PLAY: {
        const auto* r = static_cast<const soc_image_play_info*>(p);
        if (r->result != 1) {
          SOC_CUI_Display_Error_Message(static_cast<uint32_t>(r->error));
        } else if (r->name[0]) {  // a show's step after its end names nothing
          g_ui_state = r->state;
          show_play(*r);
        }
        break;
      }
      case SOC_IMAGE_STOP: {
        const auto* r = static_cast<const soc_image_stop_info*>(p);
        // A refused stop is passed over silently and the known state stays.
        if (r->result == 1) g_ui_state = r->state;
        break;
      }
      case SOC_IMAGE_THUMB: {
        const auto* r = static_cast<const soc_image_thumb_info*>(p);
        if (r->result != 1) SOC_CUI_Display_Error_Message(static_cast<uint32_t>(r->error));
        if (g_thumb_done) g_thumb_done(*r);
        break;
      }
      case SOC_IMAGE_NEXT_FRAME: result_or_error<soc_image_next_frame_info>(p); break;
      case SOC_IMAGE_INFO:
        // Stored before the display call, because list_display reads g_repeat_mode and not the
        // record.
        g_repeat_mode = static_cast<const soc_image_info_record*>(p)->repeat_mode;
        list_display(info_display);
        break;
      case SOC_IMAGE_PLAYLIST_MODE: {
        const auto* r = static_cast<const soc_image_playlist_mode_record*>(p);
        // A refused mode keeps the old g_repeat_mode, so the next step counts from the mode still
        // in force.
        if (r->result != 1) break;
        g_repeat_mode = r->mode;
        list_display(SOC_CUI_Display_Playlist_Info);
        break;
      }
      case SOC_IMAGE_ROTATION: state_or_error<soc_image_rotation_info>(p); break;
      case SOC_IMAGE_ZOOM: state_or_error<soc_image_zoom_info>(p); break;
      case SOC_IMAGE_PAN: state_or_error<soc_image_pan_info>(p); break;
      case SOC_IMAGE_EFFECT_OUT: result_or_error<soc_image_effect_out_info>(p); break;
      default: break;
    }
  } else if (m->direction == SOC_MSG_INDICATION) {
    printf("SOC_CMD_IND ");
    // The only indication with an output of its own; others just print the prefix.
    if (m->type == SOC_IMAGE_NEXT_FRAME_ERROR) {
      printf("SOC_OPERAND_ERROR ");
      SOC_CUI_Display_Error_Message(SOC_IMAGE_ERR_FORMAT);
    }
  }
  // Every path has to come through here, so the cases above leave with break; a return in one of
  // them would leave its message unconsumed.
  SOC_Consume_Message(m);
}
