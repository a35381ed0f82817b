// The page's services, written in JavaScript (PageServices.js, which hands each call to its part
// of the page's script) and called by the web backend.
// The two marked "waits" return only after the page has answered: the program's stack is
// put aside meanwhile (ASYNCIFY) and the browser runs on.
#pragma once
#include <cstdint>

extern "C" {

// Shows the page's dialog and waits for a button: 1 for Yes (or OK), 0 for No.
int PageMessageBox(const char* text, const char* caption, int question);  // waits

// Starts and stops passing key presses to WebKeyDown.
void PageListenKeys(int listen);
// Asks for full screen on the canvas; 0 when the browser will not allow it now.
int PageRequestFullscreen();
void PageExitFullscreen();
void PageShowCursor(int show);
void PageSetTitle(const char* title);

// Makes the canvas's WebGL 1 context and makes it current;
// returns its depth bits, or -1 when no context can be made.
int PageCreateContext();
void PageDeleteContext();
// Sizes the drawing buffer to the canvas's box on the screen in device pixels (within the
// WebGL's limits) and gives the size it has.
void PageFitDrawingBuffer(int* width, int* height);
// Hands the frame to the browser and waits for the next animation frame.
void PageSwapBuffers();  // waits

// Milliseconds since the page started (or the page's own test clock).
uint32_t PageTicks();

// The Web Audio device: 16-bit stereo played from a ring in the program's memory.
int PageAudioOpen(int rate);
void PageAudioWrite(const int16_t* ring, uint32_t bytes);
uint32_t PageAudioPosition();
void PageAudioReset();
void PageAudioClose();

// The program has returned with this exit code.
void PageProgramEnded(int exitCode);

// Called by the page.
void WebKeyDown(int key);  // a key was pressed while the intro runs
void WebAudioPulled();     // the audio device has just taken bytes from the ring
}
