// What the video window gives the server client: layout and drawing calls made from the
// client's play, timer and animation steps. The window implements them.
#pragma once

// After every successful start: recompute the picture's layout.
void StartFilePlaying();
// Frame n (0, 1, ...) of the waiting animation, or its end with -1; called on the animation
// thread while the window thread waits in the play command.
void WaitingUIFrame(int n);
// The output changed to or from HDMI.
void EnterHDMIOut();
void LeaveHDMIOut();
