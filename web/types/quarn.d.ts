// The program as emscripten builds it (quarn.js): a factory of instances,
// and the page's bridge (src/platform/web/page_bridge.cpp) from both sides:
// what the program calls on the page (Module.page, page_callbacks) and what
// the page calls in the program (its exports, on quarn_instance). The
// browser tests hold the names here to those of page_bridge.cpp.

// The synthesizer operations the program's driver asks the page's music for.
export type music_operation = 'load_sound_font' | 'choose_output' | 'play' | 'set_gain' | 'stop';

// What the program calls on the page.
export interface page_callbacks {
  // Draws the rectangle of the RGBA picture at `rgba` in the program's memory.
  show_pixels(heap: Uint8Array<ArrayBuffer>, rgba: number, x: number, y: number, width: number, height: number): void;
  ring_bell(): void;
  // Resolves once a key has come (at once when some are pending).
  wait_for_key(pending: number, first: boolean): Promise<unknown>;
  frame_drawn(milliseconds: number): void;
  pause_ended(duration_ms: number, late_ms: number): void;
  music_wanted(): boolean;
  // Resolves with the operation's success (truthy) or failure.
  music_call(name: music_operation, ...args: unknown[]): Promise<unknown>;
  program_ended(status: number): void;
}

// The part of emscripten's file system the page reads the files with.
export interface quarn_files {
  readdir(path: string): string[];
  stat(path: string): { size: number, mtime: Date };
  readFile(path: string): Uint8Array;
}

// What the page calls in the program. Pointers are offsets into HEAPU8.
export interface quarn_instance {
  HEAPU8: Uint8Array<ArrayBuffer>;
  FS: quarn_files;
  // Where a key press's KeyboardEvent.key (0) and .code (1) go, each UTF-8
  // with a terminating zero, at most _web_key_text_size() bytes.
  _web_key_text(which: number): number;
  _web_key_text_size(): number;
  // How many codes (0-2) the key press gives, not queued; then each code.
  _web_key_codes(shift: number, alt: number, ctrl: number, meta: number): number;
  _web_key_code(which: number): number;
  // Queues the key press's codes; how many.
  _web_key_press(shift: number, alt: number, ctrl: number, meta: number): number;
  // The screen as UTF-8 text (rows ended by line feeds, a terminating zero)
  // and each cell's colour (80 x 25 bytes) as of that text.
  _web_screen_text(): number;
  _web_screen_colours(): number;
  _web_screen_cursor_column(): number;
  _web_screen_cursor_row(): number;
  _web_screen_cursor_shown(): number;
  _web_set_music(on: number): void;
}

export interface quarn_settings {
  page: page_callbacks;
  print?: (...text: unknown[]) => void;
  printErr?: (...text: unknown[]) => void;
  preRun?: Array<(instance: quarn_instance) => void>;
}

export default function create_quarn(settings: quarn_settings): Promise<quarn_instance>;
