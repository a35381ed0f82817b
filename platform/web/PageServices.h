// The page's services, written in JavaScript (PageServices.js) and called by the web backend.
// The two marked "waits" return only after the page has answered: the program's stack is
// put aside meanwhile (ASYNCIFY) and the browser runs on.
#pragma once
#include <cstdint>

extern "C" {

// Shows the page's dialog and waits for a button: 1 for Yes (or OK), 0 for No.
int quill_message_box(const char* text, const char* caption, int question);  // waits

// Starts and stops passing key presses to WebKeyDown.
void quill_listen_keys(int listen);
// Asks for full screen on the canvas; 0 when the browser will not allow it now.
int quill_request_fullscreen();
void quill_exit_fullscreen();
void quill_show_cursor(int show);
void quill_set_title(const char* title);

// Makes the canvas's WebGL context with the legacy GL emulation and makes it current;
// returns its depth bits, or -1 when no context can be made.
int quill_create_context();
void quill_delete_context();
// Hands the frame to the browser and waits for the next animation frame.
void quill_swap_buffers();  // waits

// Milliseconds since the page started (or the page's own test clock).
uint32_t quill_ticks();

// The Web Audio device: 16-bit stereo played from a ring in the program's memory.
int quill_audio_open(int rate);
void quill_audio_write(const int16_t* ring, uint32_t bytes);
uint32_t quill_audio_position();
void quill_audio_reset();
void quill_audio_close();

// The program has returned with this exit code.
void quill_program_ended(int exitCode);

// Called by the page.
void WebKeyDown(int key);  // a key was pressed while the intro runs
void WebAudioPulled();     // the audio device has just taken bytes from the ring
}
