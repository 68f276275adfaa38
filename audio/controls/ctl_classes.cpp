// The music player's control classes, registered at its start from this table.
#include "ctl_controls.h"
#include "ctrl_menu.h"

const CtrlClassEntry ControlClass[] = {
    {u"Ubutton", ctlbtn_WndProc},  {u"Ustatic", ctlsta_WndProc}, {u"Utrack", ctltrack_WndProc},
    {u"Uprog", ctlProg_WndProc},   {u"Uturn", ctlturn_WndProc},  {u"Umenu", ctlmenu_WndProc},
    {u"Utime", ctltime_WndProc},   {u"Ufreq", ctlfreq_WndProc},  {u"Uimg", ctlImg_WndProc},
    {u"Ulrc", ctlLrc_WndProc},     {nullptr, nullptr},
};
