// The page's bridge: everything the program and the page say to each other,
// in one place. The program calls the page through the functions below (the
// page's side is `Module.page`, declared as page_callbacks in
// web/types/quarn.d.ts); the page calls the program through the exports of
// page_bridge.cpp (quarn_instance there). Nothing else in the program calls
// the page's scripts or is called by them.
#pragma once

#include <cstdint>

class web_display;
class web_keys;

// The display the page's text mirror reads, the queue its key presses go
// to, and the music switch's state as the run starts; the switch's state as
// the page has set it since.
void page_bridge_attach(web_display& display, web_keys& keys, bool music_on);
bool page_music_switched_on();

// The screen: the rectangle (x, y, width, height) of the RGBA picture at
// `rgba` is drawn; the bell; how long drawing a changed frame took.
void page_show_pixels(const std::uint8_t* rgba, int x, int y, int width, int height);
void page_ring_bell();
void page_frame_drawn(double milliseconds);

// Keys and pauses: returns once a key has come (at once when some are
// pending; the first wait of each read tells the page the program reads a
// key); how late a pause of duration_ms ended.
void page_wait_for_key(int pending, bool first);
void page_pause_ended(int duration_ms, double late_ms);

// The run: whether the page's music switch is on as it starts; its end.
bool page_music_wanted();
void page_program_ended(int status);

// The synthesizer, on the page's music module; each waits for the page's
// answer. The song's bytes are copied; the status word is cleared by the
// page when the player has played the song's last event.
bool page_load_sound_font(const char* path);
bool page_choose_output(const char* kind);
bool page_play(const std::uint8_t* song, int length, int last_tick, std::uint16_t* status);
void page_set_gain(double gain);
void page_stop();
